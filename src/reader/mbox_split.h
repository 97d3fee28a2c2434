// An mbox file cut into its messages as its bytes arrive, so that a file of
// any size is read with one message in memory at a time.
//
// A message starts at the first "From " line and at each "From " line
// after an empty line; the "From " line itself is not part of the message, nor is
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

class MboxSplitter {
 public:
  // Called with each message; returning false stops the split (the rest of
  // the input is then ignored).
  using OnMessage = std::function<bool(std::string_view message)>;

  explicit MboxSplitter(OnMessage on_message) : on_message_(std::move(on_message)) {}

  // The next bytes of the file, in any pieces.
  void Feed(std::string_view bytes);
  // The end of the file: hands over the last message.
  void Finish();

  bool stopped() const { return stopped_; }

 private:
  void Line(std::string_view line);  // with its line end, if any
  void EndMessage();

  OnMessage on_message_;
  std::string partial_;  // a line not yet ended
  std::string message_;
  bool in_message_ = false;
  bool after_empty_line_ = true;  // the start of the file counts as one
  bool pending_empty_ = false;    // an empty line held back: it may precede a "From "
  std::string pending_empty_line_;
  bool stopped_ = false;
};

// Splits the mbox file at `path`, reading it in blocks.
Status SplitMboxFile(const std::string& path, const MboxSplitter::OnMessage& on_message);

// The number of messages of the mbox file at `path`.
Status CountMboxMessages(const std::string& path, std::uint64_t* count);

}  // namespace orv
