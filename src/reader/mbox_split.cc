#include "reader/mbox_split.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/regular_file.h"
#include "reader/kinds.h"

namespace orv {

namespace {

constexpr std::string_view kFrom = "From ";

}  // namespace

MboxSplitter::MboxSplitter(OnMessage on_message) {
  pieces_.begin = [this] {
    whole_.clear();
    return true;
  };
  pieces_.bytes = [this](std::string_view bytes) {
    whole_.append(bytes);
    return true;
  };
  pieces_.end = [this, on = std::move(on_message)] {
    const bool go = on(whole_);
    whole_.clear();
    return go;
  };
}

void MboxSplitter::Feed(std::string_view bytes) {
  while (!bytes.empty() && !stopped_) {
    bytes.remove_prefix(Run(bytes));
    RunReleased();
  }
}

// What a decided hold gave back, run before what follows it.
void MboxSplitter::RunReleased() {
  while (released_ && !stopped_) {
    released_ = false;
    std::string again = std::move(held_);
    held_.clear();
    std::size_t used = Run(again);
    if (released_) held_.append(again, used, std::string::npos);  // a new hold, decided in `again`
  }
}

// Runs `bytes` until they end or a hold is decided; returns how many were taken.
std::size_t MboxSplitter::Run(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && !stopped_ && !released_) {
    if (holding_) {
      i += Hold(bytes.substr(i));
      continue;
    }
    if (head_ != Head::kDecided) {
      Take(bytes[i++]);
      continue;
    }
    // The rest of a line whose head is known goes on as it comes.
    const std::size_t nl = bytes.find('\n', i);
    const std::size_t end = nl == std::string_view::npos ? bytes.size() : nl + 1;
    if (!skip_line_) Emit(bytes.substr(i, end - i));
    i = end;
    if (nl != std::string_view::npos) {
      head_ = Head::kStart;
      skip_line_ = false;
    }
  }
  return i;
}

// Holds a "From " line within a message and the lines after it up to the
// next line end, and decides when a line shows whether a header block
// follows it.
std::size_t MboxSplitter::Hold(std::string_view bytes) {
  const std::size_t nl = bytes.find('\n');
  const std::size_t take = nl == std::string_view::npos ? bytes.size() : nl + 1;
  held_.append(bytes.substr(0, take));
  if (nl == std::string_view::npos) {
    if (held_.size() > kRecogniseHeadBytes) DecideHold(held_fields_ > 0);
    return take;
  }
  const std::string_view line = std::string_view(held_).substr(held_line_);
  held_line_ = held_.size();
  if (!held_from_line_) {
    held_from_line_ = true;
    held_first_end_ = held_.size();
    return take;
  }
  switch (ClassifyHeaderLine(line.substr(0, line.size() - 1))) {
    case HeaderLine::kField:
      ++held_fields_;
      if (held_.size() > kRecogniseHeadBytes) DecideHold(true);
      break;
    case HeaderLine::kContinuation:
      if (held_fields_ == 0) DecideHold(false);
      break;
    case HeaderLine::kEnd:
      DecideHold(held_fields_ > 0);
      break;
    case HeaderLine::kOther:
      DecideHold(false);
      break;
  }
  return take;
}

// The held "From " line starts a message, or is a line of the one it is in;
// the lines after it are run again.
void MboxSplitter::DecideHold(bool starts) {
  holding_ = false;
  head_ = held_from_line_ ? Head::kStart : Head::kDecided;  // or within the "From " line
  skip_line_ = false;
  const std::size_t first = held_from_line_ ? held_first_end_ : held_.size();
  if (starts)
    StartMessage();
  else
    Emit(std::string_view(held_).substr(0, first));
  after_empty_line_ = false;
  held_.erase(0, first);
  released_ = true;
}

void MboxSplitter::Take(char c) {
  auto body = [this](char c) {
    if (!skip_line_) Emit(std::string_view(&c, 1));
    if (c == '\n') {
      head_ = Head::kStart;
      skip_line_ = false;
    }
  };
  switch (head_) {
    case Head::kStart:
      if (c == '\n') return EmptyLine("\n");
      if (c == '\r') {
        head_ = Head::kCr;
        return;
      }
      if (c != '>' && c != 'F') {
        word_.clear();
        marks_ = 0;
        Decide();
        return body(c);
      }
      head_ = Head::kMarks;
      marks_ = 0;
      word_.clear();
      [[fallthrough]];
    case Head::kMarks:
      if (word_.empty() && c == '>') {
        ++marks_;
        return;
      }
      word_.push_back(c);
      if (kFrom.substr(0, word_.size()) != word_) {
        word_.pop_back();
        Decide();
        return body(c);
      }
      if (word_.size() == kFrom.size()) Decide();
      return;
    case Head::kCr:
      if (c == '\n') return EmptyLine("\r\n");
      word_ = "\r";
      marks_ = 0;
      Decide();
      return body(c);
    case Head::kDecided:
      return body(c);
  }
}

// The head held so far: `marks_` times '>' and then `word_`.
void MboxSplitter::Decide() {
  head_ = Head::kDecided;
  const bool from = word_ == kFrom;
  if (from && marks_ == 0 && (after_empty_line_ || pending_empty_ || !in_message_)) {
    StartMessage();
    skip_line_ = true;  // the "From " line is no part of the message
    return;
  }
  if (from && marks_ == 0 && in_message_) {  // a message starts here if a header block follows
    holding_ = true;
    held_ = word_;
    held_line_ = 0;
    held_first_end_ = 0;
    held_fields_ = 0;
    held_from_line_ = false;
    return;
  }
  if (pending_empty_) {
    if (in_message_) Emit(pending_crlf_ ? "\r\n" : "\n");
    pending_empty_ = false;
  }
  after_empty_line_ = false;
  if (!in_message_) {  // bytes before the first "From " line
    skip_line_ = true;
    return;
  }
  EmitMarks(from && marks_ > 0 ? marks_ - 1 : marks_);
  Emit(word_);
}

void MboxSplitter::EmptyLine(std::string_view line) {
  if (pending_empty_ && in_message_) Emit(pending_crlf_ ? "\r\n" : "\n");
  after_empty_line_ = false;
  pending_empty_ = true;
  pending_crlf_ = line.size() == 2;
  head_ = Head::kStart;
}

void MboxSplitter::StartMessage() {
  pending_empty_ = false;
  EndMessage();
  if (!stopped_ && pieces_.begin && !pieces_.begin()) stopped_ = true;
  in_message_ = true;
  after_empty_line_ = false;
}

void MboxSplitter::Emit(std::string_view bytes) {
  if (!stopped_ && !bytes.empty() && pieces_.bytes && !pieces_.bytes(bytes)) stopped_ = true;
}

void MboxSplitter::EmitMarks(std::uint64_t count) {
  static const std::string kMarks(4096, '>');
  while (count > 0 && !stopped_) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, kMarks.size()));
    Emit(std::string_view(kMarks.data(), n));
    count -= n;
  }
}

void MboxSplitter::Finish() {
  // A hold the end decides: a block the end cuts off counts.
  while (holding_ && !stopped_) {
    if (!held_from_line_) {
      DecideHold(false);
    } else {
      std::string_view line = std::string_view(held_).substr(held_line_);
      HeaderLine kind = line.empty() ? HeaderLine::kEnd : ClassifyHeaderLine(line);
      if (kind == HeaderLine::kField) ++held_fields_;
      DecideHold(held_fields_ > 0 && kind != HeaderLine::kOther);
    }
    RunReleased();
  }
  // A last line without its line end.
  if (!stopped_ && (head_ == Head::kCr || head_ == Head::kMarks)) {
    if (head_ == Head::kCr) {
      word_ = "\r";
      marks_ = 0;
    }
    Decide();
  }
  head_ = Head::kStart;
  skip_line_ = false;
  pending_empty_ = false;  // the empty line that ends the last message
  EndMessage();
}

void MboxSplitter::EndMessage() {
  if (in_message_ && !stopped_ && pieces_.end && !pieces_.end()) stopped_ = true;
  in_message_ = false;
}

namespace {

template <typename Splitter>
Status SplitFile(const std::string& path, Splitter& splitter) {
  UniqueFd file;
  Status opened = OpenRegularFile(path, O_RDONLY, &file);
  if (!opened.ok()) return Status::IOError("Cannot open " + path + ": " + opened.message());
  std::vector<char> block(1u << 20);
  while (!splitter.stopped()) {
    ssize_t n = ::read(file.get(), block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::IOError("Cannot read " + path + ": " + std::strerror(errno));
    if (n == 0) break;
    splitter.Feed(std::string_view(block.data(), static_cast<std::size_t>(n)));
  }
  splitter.Finish();
  return Status::Ok();
}

}  // namespace

Status SplitMboxFile(const std::string& path, const MboxSplitter::OnMessage& on_message) {
  MboxSplitter splitter(on_message);
  return SplitFile(path, splitter);
}

Status SplitMboxFile(const std::string& path, const MboxPieces& pieces) {
  MboxSplitter splitter(pieces);
  return SplitFile(path, splitter);
}

Status CountMboxMessages(const std::string& path, std::uint64_t* count) {
  *count = 0;
  return SplitMboxFile(path, MboxPieces{.begin = {}, .bytes = {}, .end = [count] {
                                          ++*count;
                                          return true;
                                        }});
}

}  // namespace orv
