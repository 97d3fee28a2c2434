// The outcome of an operation that can fail, with the text the user sees.
//
// A Status is either ok or carries a kind and a message. The message is the
// whole text a message box (or orvtool on standard error) shows. A caller
// that knows what the failed step was part of may wrap it: a new Status
// whose message is the caller's own text with the step's message in it,
// unchanged ("?Search: reading document 3 failed: " and then it); a status
// line may likewise put a word before it ("Index: "). Nothing cuts,
// replaces or re-cases a message. Steps chain flatly:
// `if (s.ok()) s = next();`.
#pragma once

#include <string>
#include <utility>

namespace orv {

class Status {
 public:
  enum class Code {
    kOk,
    kNotFound,          // a file that should exist does not
    kAlreadyExists,     // exclusive creation met an existing file
    kCorruption,        // a folder file that is damaged or not a folder
    kIOError,           // a read, write or sync failed
    kInvalidArgument,   // the request itself cannot be carried out
    kFull,              // a limit of the format is reached
    kBusy,              // another program holds the folder
    kNoVolumeLabel,     // an external document's volume has no label to record
    kSourceUnreadable,  // the document being added could not be read
  };

  Status() = default;
  static Status Ok() { return Status(); }
  static Status NotFound(std::string m) { return {Code::kNotFound, std::move(m)}; }
  static Status AlreadyExists(std::string m) { return {Code::kAlreadyExists, std::move(m)}; }
  static Status Corruption(std::string m) { return {Code::kCorruption, std::move(m)}; }
  static Status IOError(std::string m) { return {Code::kIOError, std::move(m)}; }
  static Status InvalidArgument(std::string m) { return {Code::kInvalidArgument, std::move(m)}; }
  static Status Full(std::string m) { return {Code::kFull, std::move(m)}; }
  static Status Busy(std::string m) { return {Code::kBusy, std::move(m)}; }
  static Status NoVolumeLabel(std::string m) { return {Code::kNoVolumeLabel, std::move(m)}; }
  static Status SourceUnreadable(std::string m) { return {Code::kSourceUnreadable, std::move(m)}; }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  const std::string& message() const { return message_; }
  // The same failure told in other words.
  Status WithMessage(std::string m) const { return {code_, std::move(m)}; }

 private:
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}

  Code code_ = Code::kOk;
  std::string message_;
};

// The text of the failure box for failures the program does not expect:
// "Crash <text> -  <code>." (two blanks after the hyphen).
inline std::string CrashText(const std::string& text, int code) {
  return "Crash " + text + " -  " + std::to_string(code) + ".";
}

}  // namespace orv
