#include "reader/mbox_split.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/regular_file.h"

namespace orv {

namespace {

bool IsEmptyLine(std::string_view line) { return line == "\n" || line == "\r\n"; }

// ^>+From
bool IsEscapedFrom(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == '>') ++i;
  return i > 0 && line.substr(i, 5) == "From ";
}

}  // namespace

void MboxSplitter::Feed(std::string_view bytes) {
  while (!bytes.empty() && !stopped_) {
    std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) {
      partial_.append(bytes);
      return;
    }
    if (partial_.empty()) {
      Line(bytes.substr(0, end + 1));
    } else {
      partial_.append(bytes.substr(0, end + 1));
      Line(partial_);
      partial_.clear();
    }
    bytes.remove_prefix(end + 1);
  }
}

void MboxSplitter::Finish() {
  if (!partial_.empty() && !stopped_) Line(partial_);
  partial_.clear();
  pending_empty_ = false;  // the empty line that ends the last message
  EndMessage();
}

void MboxSplitter::Line(std::string_view line) {
  if (stopped_) return;
  if (line.substr(0, 5) == "From " && (after_empty_line_ || pending_empty_ || !in_message_)) {
    pending_empty_ = false;
    EndMessage();
    in_message_ = true;
    after_empty_line_ = false;
    return;
  }
  if (pending_empty_) {
    if (in_message_) message_ += pending_empty_line_;
    pending_empty_ = false;
  }
  after_empty_line_ = false;
  if (IsEmptyLine(line)) {
    pending_empty_ = true;
    pending_empty_line_ = line;
    return;
  }
  if (!in_message_) return;  // bytes before the first "From " line
  if (IsEscapedFrom(line)) line.remove_prefix(1);
  message_.append(line);
}

void MboxSplitter::EndMessage() {
  if (in_message_ && !stopped_ && !on_message_(message_)) stopped_ = true;
  message_.clear();
  in_message_ = false;
}

Status SplitMboxFile(const std::string& path, const MboxSplitter::OnMessage& on_message) {
  UniqueFd file;
  Status opened = OpenRegularFile(path, O_RDONLY, &file);
  if (!opened.ok()) return Status::IOError("Cannot open " + path + ": " + opened.message());
  const int fd = file.get();
  MboxSplitter splitter(on_message);
  std::vector<char> block(1u << 20);
  Status status;
  while (!splitter.stopped()) {
    ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      status = Status::IOError("Cannot read " + path + ": " + std::strerror(errno));
      break;
    }
    if (n == 0) break;
    splitter.Feed(std::string_view(block.data(), static_cast<std::size_t>(n)));
  }
  file.reset();
  if (status.ok()) splitter.Finish();
  return status;
}

Status CountMboxMessages(const std::string& path, std::uint64_t* count) {
  *count = 0;
  return SplitMboxFile(path, [count](std::string_view) {
    ++*count;
    return true;
  });
}

}  // namespace orv
