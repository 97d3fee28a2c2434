/*
 * Writes and reads a text record of fetched messages: a fixed first line, then one line a message
 * with mailbox, UIDVALIDITY, UID, SHA-256 and Message-ID, parted by blanks. LoadRecord picks the
 * record documents out of a list and appends what ParseRecord makes of each; RecordText writes the
 * form that ParseRecord reads. TrustedLines narrows such lines to those whose hash is in a given
 * set.
 */
#include "fetch/fetch_record.h"

#include <algorithm>
#include <charconv>

namespace orv::fetch {

namespace {

// Takes a word off the front of *line but leaves the blank after it, which the next call skips; an
// empty result means nothing but blanks was left.
std::string_view NextWord(std::string_view* line) {
  std::size_t start = line->find_first_not_of(' ');
  if (start == std::string_view::npos) {
    *line = {};
    return {};
  }
  line->remove_prefix(start);
  std::size_t end = line->find(' ');
  std::string_view word = line->substr(0, end);
  line->remove_prefix(end == std::string_view::npos ? line->size() : end);
  return word;
}

bool ReadNumber(std::string_view word, std::uint32_t* n) {
  // Ten digits always fit in 64 bits, so from_chars cannot overflow: 4294967295 passes, 4294967296
  // is refused below, as is 0.
  if (word.empty() || word.size() > 10) return false;
  for (char c : word)
    if (c < '0' || c > '9') return false;
  std::uint64_t v = 0;
  std::from_chars(word.data(), word.data() + word.size(), v);
  if (v == 0 || v > 0xFFFFFFFFull) return false;
  *n = static_cast<std::uint32_t>(v);
  return true;
}

}  // namespace

std::string PaddedName(const DOC& doc) {
  std::string name = doc.cOldFileName.str();
  name.resize(kNameWidth, ' ');
  return name;
}

bool IsRecordDocument(const DOC& doc) {
  return PaddedName(doc) == StoredName(kFetchRecordName) && (doc.wDocStatus & kStatusExternal) == 0;
}

std::vector<RecordLine> ParseRecord(std::string_view text) {
  std::vector<RecordLine> lines;
  bool first = true;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      if (line != kFetchRecordFirstLine) return {};
      first = false;
      continue;
    }
    RecordLine r;
    r.mailbox = std::string(NextWord(&line));
    std::string_view validity = NextWord(&line), uid = NextWord(&line), sha = NextWord(&line),
                     id = NextWord(&line);
    // A malformed line, also one with a sixth word, is passed over and the lines after it still
    // count; a wrong first line voids the whole text.
    if (r.mailbox.empty() || !ReadNumber(validity, &r.uidvalidity) || !ReadNumber(uid, &r.uid) ||
        !ParseHexValue(sha, &r.sha) || id.empty() || !NextWord(&line).empty())
      continue;
    if (id != "-") r.message_id = RecordedMessageId(id);
    lines.push_back(std::move(r));
  }
  return lines;
}

std::string RecordText(std::span<const RecordLine> lines) {
  std::string text = std::string(kFetchRecordFirstLine) + "\n";
  for (const RecordLine& r : lines) {
    // The mailbox is written as it stands, so it must have no blank inside: that would shift the
    // words and ParseRecord would drop the line.
    text += r.mailbox + " " + std::to_string(r.uidvalidity) + " " + std::to_string(r.uid) + " " +
            HexText(r.sha) + " " + (r.message_id.empty() ? std::string("-") : r.message_id) + "\n";
  }
  return text;
}

std::string RecordedMessageId(std::string_view id) {
  std::string out;
  for (char c : id)
    if (static_cast<unsigned char>(c) > ' ' && c != 0x7F) out += c;
  // An ID that is too long is given up, not cut; "-" is given up because it marks a missing ID in
  // the record.
  if (out.size() > kMaxMessageIdBytes || out == "-") return {};
  return out;
}

Status LoadRecord(const DocList& docs, const ReadAtFn& read, std::vector<RecordLine>* lines) {
  for (const DOC& doc : docs) {
    if (!IsRecordDocument(doc)) continue;
    std::size_t size = std::min<std::size_t>(doc.ulByteCount, kMaxRecordBytes);
    std::string text(size, '\0');
    std::size_t got = 0;
    Status s = read(doc.lpPointer, Bytes(reinterpret_cast<std::uint8_t*>(text.data()), size), &got);
    if (!s.ok()) return s;
    // After a short read the rest of the buffer is still zero bytes, which must not be parsed.
    text.resize(got);
    std::vector<RecordLine> more = ParseRecord(text);
    lines->insert(lines->end(), std::make_move_iterator(more.begin()),
                  std::make_move_iterator(more.end()));
  }
  return Status::Ok();
}

std::vector<RecordLine> TrustedLines(std::vector<RecordLine> lines,
                                     const std::set<Sha256Value>& stored) {
  std::erase_if(lines, [&](const RecordLine& r) { return !stored.count(r.sha); });
  return lines;
}

}  // namespace orv::fetch
