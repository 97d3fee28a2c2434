// A deterministic vocabulary for the benchmarks' letters: 4,000 made-up
// words of one to `max_syllables` syllables, and the common short words
// often enough to read like prose.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace orv::bench {

inline std::vector<std::string> LetterWords(std::mt19937& rng, unsigned max_syllables) {
  static const char* kSyllables[] = {"ka",  "lo",   "mi",   "ter", "son", "an", "ber", "ing", "re",
                                     "ple", "ment", "tion", "st",  "gr",  "ou", "ea",  "ch",  "al"};
  std::vector<std::string> words;
  for (int i = 0; i < 4000; ++i) {
    std::string w;
    for (unsigned k = 0, n = 1 + rng() % max_syllables; k < n; ++k) w += kSyllables[rng() % 18];
    words.push_back(w);
  }
  for (const char* w : {"the", "of", "and", "to", "in", "is", "that", "for", "with", "your"})
    for (int k = 0; k < 60; ++k) words.push_back(w);
  return words;
}

}  // namespace orv::bench
