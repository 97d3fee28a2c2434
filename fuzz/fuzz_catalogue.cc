// The catalogue reader on any text: the input is the text of a catalogue
// document in a folder of three documents. Reading never fails; what it
// gives names only documents of the folder, with tags, values and fetched
// messages a line may carry, and written out again as a catalogue it reads
// back the same. Without fetched lines asked for, it gives the same but
// them.
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue/catalogue.h"
#include "store/folder_format.h"
#include "store/stored_hash.h"

namespace {

using namespace orv;
using namespace orv::catalogue;

// The documents' bytes one after the other, the catalogue last.
struct MemoryFolder {
  std::string bytes;
  DocList docs;
  void Add(const std::string& text, bool program) {
    DOC& d = docs.emplace_back();
    d.iUDI = static_cast<std::uint16_t>(docs.size());
    d.lpPointer = static_cast<std::uint32_t>(bytes.size());
    d.ulByteCount = static_cast<std::uint32_t>(text.size());
    if (program) {
      d.cOldFileName = kProgramStoredName;
      d.zsFrom = kFrom;
    }
    bytes += text;
    bytes += static_cast<char>(kDocumentEnd);
  }
  ReadAtFn Reader() const {
    return [this](std::uint64_t offset, Bytes dst, std::size_t* got) {
      *got = offset >= bytes.size() ? 0 : std::min(dst.size(), bytes.size() - offset);
      if (*got) std::memcpy(dst.data(), bytes.data() + offset, *got);
      return Status::Ok();
    };
  }
};

bool Empty(const Facts& f) {
  return !f.name && !f.to && !f.from && !f.subject && f.tags.empty() && f.notes.empty() &&
         f.fetched.empty();
}

// The same facts (a document whose tags were all removed again has none),
// the fetched ones left out of `a`'s when not with_fetched.
void Same(const Catalogue& a, const Catalogue& b, bool with_fetched = true) {
  std::size_t in_a = 0, in_b = 0;
  auto counted = [with_fetched](Facts facts) {
    if (!with_fetched) facts.fetched.clear();
    return !Empty(facts);
  };
  for (const auto& [id, facts] : b.all()) in_b += counted(facts);
  for (const auto& [id, facts] : a.all()) {
    if (!counted(facts)) continue;
    ++in_a;
    const Facts* other = b.Find(id);
    if (!other || other->name != facts.name || other->to != facts.to || other->from != facts.from ||
        other->subject != facts.subject || other->tags != facts.tags ||
        other->notes != facts.notes || (with_fetched && other->fetched != facts.fetched))
      std::abort();
  }
  if (in_a != in_b) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryFolder folder;
  for (const char* text : {"first", "second", "third"}) folder.Add(text, false);
  folder.Add(std::string(reinterpret_cast<const char*>(data), size), true);
  const Catalogue cat = ReadCatalogue(folder.docs, folder.Reader(), {.fetched = true});
  if (cat.notes().size() > kMaxNotes + 1) std::abort();
  // Read without fetched lines: the rest is the same, and no fetched fact.
  const Catalogue plain = ReadCatalogue(folder.docs, folder.Reader());
  for (const auto& [id, facts] : plain.all())
    if (!facts.fetched.empty()) std::abort();
  Same(cat, plain, false);
  std::vector<Line> lines;
  for (const auto& [id, facts] : cat.all()) {
    if (id < 1 || id > folder.docs.size()) std::abort();
    for (const std::string& tag : facts.tags)
      if (!IsTag(tag)) std::abort();
    for (const Fetched& f : facts.fetched)
      if (f.mailbox.empty() || f.mailbox.size() > kMaxMailbox ||
          f.mailbox.find(' ') != std::string::npos || f.uidvalidity == 0 || f.uid == 0 ||
          (!f.message_id.empty() && !IsLineMessageId(f.message_id)))
        std::abort();
    Sha256Value hash{};
    if (!HashStoredBytes(folder.Reader(), folder.docs[id - 1u], &hash).ok()) std::abort();
    for (const Line& line : LinesOfFacts(id, hash, facts)) {
      Line parsed;
      std::string why;
      if (!ParseLine(LineText(line), &parsed, &why)) std::abort();
      lines.push_back(line);
    }
  }
  // The facts written out as a fresh catalogue (behind the one read) read
  // back the same.
  MemoryFolder again;
  for (const char* text : {"first", "second", "third"}) again.Add(text, false);
  again.Add(std::string(reinterpret_cast<const char*>(data), size), false);
  again.Add(CatalogueText(lines), true);
  Same(cat, ReadCatalogue(again.docs, again.Reader(), {.fetched = true}));
  return 0;
}
