// An mbox file cut into its messages as its bytes arrive, so that a file of
// any size is read with one message in memory at a time, or (MboxPieces)
// with a few bytes in memory whatever a message's size.
//
// A message starts at the first "From " line, at each "From " line after an
// empty line, and at a "From " line without an empty line before it when a
// header block follows it (reader/kinds.h, StartsWithHeaderBlock; to tell,
// the splitter holds such a line and the lines after it, up to 64 KiB);
// the "From " line itself is not part of the message, nor is
// the empty line before the next one (or before the end of the file). Within a message one ">" is
// taken from each line that matches ^>+From  (the mboxrd rule, which is also what readers of the
// older variants do). Line ends stay as they are.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace orv {

// A message handed over as it arrives, in pieces: begin(), then bytes()
// for each piece (there may be none), then end(). Any of them returning
// false stops the split (the rest of the input is then ignored).
struct MboxPieces {
  std::function<bool()> begin;
  std::function<bool(std::string_view bytes)> bytes;
  std::function<bool()> end;
};

class MboxSplitter {
 public:
  // Called with each message whole; returning false stops the split.
  using OnMessage = std::function<bool(std::string_view message)>;

  // Each message whole: it is held in memory until it ends.
  explicit MboxSplitter(OnMessage on_message);
  // Each message in pieces: the splitter holds a few bytes of the current
  // line at most, whatever the length of a line or a message, but for a
  // "From " line within a message and the header block that may follow it.
  explicit MboxSplitter(MboxPieces pieces) : pieces_(std::move(pieces)) {}

  // The next bytes of the file, in any pieces.
  void Feed(std::string_view bytes);
  // The end of the file: hands over the last message.
  void Finish();

  bool stopped() const { return stopped_; }

 private:
  // What the start of a line has shown so far.
  enum class Head : std::uint8_t { kStart, kCr, kMarks, kDecided };
  std::size_t Run(std::string_view bytes);
  void RunReleased();
  std::size_t Hold(std::string_view bytes);
  void DecideHold(bool starts);
  void Take(char c);
  void Decide();  // the line's head is known: act on it
  void EmptyLine(std::string_view line);
  void StartMessage();
  void Emit(std::string_view bytes);
  void EmitMarks(std::uint64_t count);
  void EndMessage();

  MboxPieces pieces_;
  std::string whole_;  // the message so far, for OnMessage
  Head head_ = Head::kStart;
  std::uint64_t marks_ = 0;  // the '>' at the start of the line
  std::string word_;         // up to 5 bytes after them, while they may be "From "
  bool skip_line_ = false;   // the rest of the line is dropped
  bool in_message_ = false;
  bool after_empty_line_ = true;  // the start of the file counts as one
  bool pending_empty_ = false;    // an empty line held back: it may precede a "From "
  bool pending_crlf_ = false;     // it ended in CR LF
  bool stopped_ = false;
  // A "From " line within a message, held with the lines after it until
  // they show whether a header block follows.
  bool holding_ = false;
  bool released_ = false;         // a hold was decided: held_ is to be run again
  std::string held_;
  std::size_t held_line_ = 0;       // where the line being held starts in held_
  std::size_t held_first_end_ = 0;  // the end of the "From " line in held_
  std::size_t held_fields_ = 0;     // the fields after it
  bool held_from_line_ = false;     // the "From " line has its line end
};

// Splits the mbox file at `path`, reading it in blocks, each message whole.
Status SplitMboxFile(const std::string& path, const MboxSplitter::OnMessage& on_message);
// The same, each message in pieces (memory stays bounded).
Status SplitMboxFile(const std::string& path, const MboxPieces& pieces);

// The number of messages of the mbox file at `path`.
Status CountMboxMessages(const std::string& path, std::uint64_t* count);

}  // namespace orv
