/*
 * Turns requests and answers into framed bytes and back, touching no pipe itself. The encoders
 * build a payload field by field and put the tag and length in front; the decoders take the
 * payload alone. A receiver therefore first passes the fixed-size header to DecodeFrameHeader,
 * reads as many bytes as it reports, and hands those to DecodeRequest or DecodeAnswer.
 * EncodeAnswer and DecodeAnswer must list the same fields in the same order, since nothing in the
 * payload names them.
 */
#include "reader/reader_protocol.h"

#include <cctype>
#include <cstring>
#include <optional>

#include "base/coding.h"
#include "base/text_codec.h"

namespace orv {

namespace {

// Writes the low byte first and always eight bytes, so a length of 18 becomes 12 hex followed by
// seven zero bytes.
void PutLength(std::uint64_t value, std::string& out) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string FrameHeader(const char* tag, std::uint64_t length) {
  std::string header(tag, 4);
  PutLength(length, header);
  return header;
}

// The counterpart of Cursor::String: the length counts bytes, not characters, and is written in
// four bytes even for an empty string.
void PutString(std::string_view s, std::string& out) {
  std::uint8_t n[4];
  putl(static_cast<std::uint32_t>(s.size()), n);
  out.append(reinterpret_cast<const char*>(n), 4);
  out.append(s);
}

std::string Frame(const char* tag, const std::string& payload) {
  return FrameHeader(tag, payload.size()) + payload;
}

// Reads the payload front to back; any read past its end fails for good.
class Cursor {
 public:
  explicit Cursor(std::string_view data) : data_(data) {}
  bool Byte(std::uint8_t* v) {
    if (!Have(1)) return false;
    *v = static_cast<std::uint8_t>(data_[at_++]);
    return true;
  }
  bool Word(std::uint16_t* v) {
    if (!Have(2)) return false;
    *v = getw(reinterpret_cast<const std::uint8_t*>(data_.data() + at_));
    at_ += 2;
    return true;
  }
  // Takes the length, then the bytes, and refuses a length over `max` before copying anything. For
  // a payload of status 1 and "it is damaged", at_ goes from 1 to 5 past the length and to 18 past
  // the 13 bytes, where AtEnd holds.
  bool String(std::size_t max, std::string* out) {
    if (!Have(4)) return false;
    std::uint32_t n = getl(reinterpret_cast<const std::uint8_t*>(data_.data() + at_));
    at_ += 4;
    if (n > max || !Have(n)) return ok_ = false;
    out->assign(data_.substr(at_, n));
    at_ += n;
    // Bytes that are no UTF-8 also set ok_ to false, so later reads fail too, although *out has
    // been filled by then.
    return IsValidUtf8(*out) || (ok_ = false);
  }
  bool Long(std::uint32_t* v) {
    if (!Have(4)) return false;
    *v = getl(reinterpret_cast<const std::uint8_t*>(data_.data() + at_));
    at_ += 4;
    return true;
  }
  bool AtEnd() const { return ok_ && at_ == data_.size(); }

 private:
  // at_ never passes data_.size(), so the subtraction cannot wrap. Comparing what remains with
  // `n`, rather than at_ + n with the size, also keeps a huge `n` from overflowing.
  bool Have(std::size_t n) {
    if (ok_ && data_.size() - at_ >= n) return true;
    return ok_ = false;
  }
  std::string_view data_;
  std::size_t at_ = 0;
  // Once false it stays false, which lets a caller chain reads and test the outcome once.
  bool ok_ = true;
};

Status Malformed() { return Status::IOError("the reader's answer is malformed"); }

}  // namespace

// Returns all that precedes the document's bytes. For 100 bytes and "deu+eng", extra is 1 + 7 = 8
// and the frame length 100 + 2 + 8 = 110, while the returned string has 12 + 2 + 8 = 22 bytes. The
// caller must then send exactly `size` bytes, or the receiver loses its place.
std::string EncodeRequestHeader(Kind kind, std::uint8_t flags, std::uint64_t size,
                                std::string_view languages) {
  languages = languages.substr(0, kLanguagesMax);
  if (!languages.empty()) flags |= kRequestLanguages;
  std::uint64_t extra = (flags & kRequestLanguages) ? 1 + languages.size() : 0;
  std::string header = FrameHeader(kRequestTag, size + 2 + extra);
  header.push_back(static_cast<char>(RowOf(kind).number));
  header.push_back(static_cast<char>(flags));
  if (flags & kRequestLanguages) {
    header.push_back(static_cast<char>(languages.size()));
    header.append(languages);
  }
  return header;
}

bool DecodeFrameHeader(std::string_view header, const char* tag, std::uint64_t max,
                       std::uint64_t* length) {
  if (header.size() != kFrameHeaderSize || header.substr(0, 4) != std::string_view(tag, 4))
    return false;
  std::uint64_t n = 0;
  // Goes from the last, most significant byte to the first. The cast keeps a byte above 7F hex
  // from being sign-extended over the higher bits.
  for (int i = 7; i >= 0; --i) n = (n << 8) | static_cast<std::uint8_t>(header[4 + i]);
  if (n > max) return false;
  *length = n;
  return true;
}

// *kind and *flags are written before the languages are checked, so the outputs count only when
// the result is Ok.
Status DecodeRequest(std::string_view payload, Kind* kind, std::uint8_t* flags,
                     std::string_view* bytes, std::string_view* languages) {
  std::optional<Kind> known;
  if (payload.size() < 2 || !(known = KindOfNumber(static_cast<std::uint8_t>(payload[0]))))
    return Status::InvalidArgument("the request is malformed");
  *kind = *known;
  *flags = static_cast<std::uint8_t>(payload[1]);
  std::string_view rest = payload.substr(2), langs;
  if (*flags & kRequestLanguages) {
    // The length byte needs a byte to be there; a missing one counts as 0 and is refused below,
    // like an explicit 0.
    std::size_t n = rest.empty() ? 0 : static_cast<std::uint8_t>(rest[0]);
    if (n == 0 || n > kLanguagesMax || rest.size() < 1 + n)
      return Status::InvalidArgument("the request is malformed");
    langs = rest.substr(1, n);
    // The cast matters: isalnum is undefined for negative values other than EOF, which a plain
    // char can hold.
    for (char c : langs)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '+')
        return Status::InvalidArgument("the request is malformed");
    rest.remove_prefix(1 + n);
  }
  if (languages) *languages = langs;
  *bytes = rest;
  return Status::Ok();
}

std::string EncodeAnswer(const ForeignDocument& doc) {
  std::string payload;
  payload.push_back(0);
  payload.push_back(static_cast<char>(RowOf(doc.kind).number));
  std::uint8_t year[2];
  // Year 0 alone tells the decoder that there is no date; month and day are then ignored.
  putw(static_cast<std::uint16_t>(doc.date.known() ? doc.date.year : 0), year);
  payload.append(reinterpret_cast<const char*>(year), 2);
  payload.push_back(static_cast<char>(doc.date.known() ? doc.date.month : 0));
  payload.push_back(static_cast<char>(doc.date.known() ? doc.date.day : 0));
  payload.push_back(static_cast<char>(doc.recognised ? kAnswerRecognised : 0));
  for (const std::string* s :
       {&doc.to, &doc.from, &doc.subject, &doc.text, &doc.from_header, &doc.to_header})
    PutString(*s, payload);
  std::uint8_t header_end[4];
  // An offset beyond the text is sent as 0, because DecodeAnswer refuses the whole answer when
  // header_end exceeds the text's size.
  putl(static_cast<std::uint32_t>(doc.header_end <= doc.text.size() ? doc.header_end : 0),
       header_end);
  payload.append(reinterpret_cast<const char*>(header_end), 4);
  return Frame(kAnswerTag, payload);
}

// The reason must not be empty, as DecodeAnswer takes an empty one for a malformed answer.
std::string EncodeFailure(std::string_view reason) {
  std::string payload(1, '\1');
  PutString(reason.substr(0, kFailureTextMax), payload);
  return Frame(kAnswerTag, payload);
}

std::string EncodeForFullReader() { return Frame(kAnswerTag, std::string(1, '\2')); }

// Fills a local document and moves it into *doc at the very end, so a failure leaves *doc as it
// was. *for_full_reader is only ever set to true: the caller must set it to false beforehand.
Status DecodeAnswer(std::string_view payload, ForeignDocument* doc, bool* for_full_reader) {
  Cursor in(payload);
  std::uint8_t status = 0;
  if (!in.Byte(&status)) return Malformed();
  if (status == 2) {
    if (for_full_reader == nullptr || !in.AtEnd()) return Malformed();
    *for_full_reader = true;
    return Status::Corruption("it is read by orv-reader");
  }
  if (status == 1) {
    std::string reason;
    if (!in.String(kFailureTextMax, &reason) || !in.AtEnd() || reason.empty()) return Malformed();
    return Status::Corruption(reason);
  }
  std::uint8_t number = 0, month = 0, day = 0, answer_flags = 0;
  std::uint16_t year = 0;
  std::uint32_t header_end = 0;
  std::optional<Kind> kind;
  ForeignDocument d;
  // The order of these tests is the order of the bytes, as each read advances the cursor. Flag
  // bits other than kAnswerRecognised are refused, and so are bytes left over after header_end.
  if (status != 0 || !in.Byte(&number) || !(kind = KindOfNumber(number)) || !in.Word(&year) ||
      !in.Byte(&month) || !in.Byte(&day) || !in.Byte(&answer_flags) ||
      (answer_flags & ~kAnswerRecognised) != 0 || !in.String(kForeignFieldMax, &d.to) ||
      !in.String(kForeignFieldMax, &d.from) || !in.String(kForeignFieldMax, &d.subject) ||
      !in.String(kForeignTextMax, &d.text) || !in.String(kForeignFieldMax, &d.from_header) ||
      !in.String(kForeignFieldMax, &d.to_header) || !in.Long(&header_end) || !in.AtEnd() ||
      header_end > d.text.size())
    return Malformed();
  // Month and day are each checked against a fixed range, not against the length of the month.
  if (year != 0 && (month < 1 || month > 12 || day < 1 || day > 31)) return Malformed();
  d.kind = *kind;
  d.recognised = (answer_flags & kAnswerRecognised) != 0;
  d.header_end = header_end;
  if (year != 0) d.date = {year, month, day};
  *doc = std::move(d);
  return Status::Ok();
}

}  // namespace orv
