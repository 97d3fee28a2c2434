// The desktop program's and orvtool's side of the reader helper: documents
// of today's kinds are read by the program orv-reader in a process of its
// own (sandboxed, see sandbox.h), never in the caller's.
//
// A ReaderClient sends every document of a batch in turn to one of two
// helpers, each started when the first document of its kinds comes: mails
// and mboxes (ReadByMailHelper) to orv-reader-mail, which loads the mail
// libraries only and so starts and forks quickly, the other kinds to
// orv-reader. A mail with a part only orv-reader reads (an attached PDF)
// is answered by orv-reader-mail with "for orv-reader" and sent there
// again. Both run the same sandbox, limits and framing. When the helper crashes, hits a limit, sends a malformed answer
// or takes longer than the wall-clock limit (it is then killed), the
// document fails with a reason and the next one starts a new helper. The
// helper's standard error is a pipe of the client's: its last line, cleaned
// (CleanLine), follows the reason of a failure.
// Reasons complete "Could not read NAME: ...", for example "reading took
// longer than 30 seconds". A client is used by one thread at a time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reader/foreign_document.h"
#include "base/status.h"

namespace orv {

inline constexpr int kReadSeconds = 30;
// An image, whose pages are recognised, has this many times as long.
inline constexpr int kRecognitionTimeFactor = 10;

// The installed helper, found with HelperProgramPath("orv-reader").
std::string ReaderProgram();
// The mail helper of `program`: its name with "orv-reader" at its start
// made "orv-reader-mail", in the same directory (orv-reader-test gives
// orv-reader-mail-test); `program` itself when there is no such program,
// which then reads every kind.
std::string MailReaderProgram(const std::string& program);

class ReaderClient {
 public:
  explicit ReaderClient(std::string program = ReaderProgram(), int seconds = kReadSeconds);
  ~ReaderClient();
  ReaderClient(const ReaderClient&) = delete;
  ReaderClient& operator=(const ReaderClient&) = delete;

  // Reads `bytes` (at most kForeignInputMax; of a longer mbox only that
  // much is sent) as `kind`. Without `want_text` the text stays empty (the
  // Add form needs only the fields, and is spared carrying the text).
  // Recognised text comes from the cache when it is there and goes into
  // it when it was recognised now (recognition.h); without `want_text`
  // nothing is recognised.
  Status Read(Kind kind, std::string_view bytes, ForeignDocument* out,
              bool want_text = true);

  // Read in two steps, so that the caller prepares its next document while
  // the helper reads this one: Begin sends it (the bytes stay valid until
  // End), End takes its answer. One document at a time: each Begin is
  // followed by its End before the next Begin.
  void Begin(Kind kind, std::string_view bytes, bool want_text = true);
  Status End(ForeignDocument* out);

  // Helpers started so far, of both programs (tests see the restarts).
  int starts() const { return starts_; }

 private:
  // One helper program and its running process, if any.
  struct Helper {
    std::string program;
    pid_t pid = -1;
    int to_helper = -1, from_helper = -1, errors = -1;
  };

  Status Start(Helper& h);
  // The request on its way to `h`; its failure, if it had one, kept for
  // Receive.
  void Send(Helper& h, Kind kind, std::uint8_t flags, std::string_view bytes,
            std::string_view languages);
  Status Receive(Helper& h, ForeignDocument* out, bool* for_full_reader);
  // Starts `h` when it is not running, then sends.
  void StartAndSend(Helper& h, Kind kind);
  // Ends the helper; the reason its end gives (a crash, a limit) when it
  // had stopped by itself, else `reason`. `seconds`: the wall-clock limit
  // that was hit (0: the client's).
  Status Stop(Helper& h, Status reason, bool timed_out, int seconds = 0);
  Status StopHelper(Helper& h, Status reason, bool timed_out, int seconds);
  // The last line on the helper's standard error so far, cleaned.
  static std::string LastWords(Helper& h);

  // The document between Begin and End.
  struct Pending {
    bool active = false, want_text = true;
    std::string_view bytes;
    std::string languages;
    Status status;                           // a failure before the answer
    std::optional<ForeignDocument> answered;  // known without the helper
    std::chrono::steady_clock::time_point deadline;
    int seconds = 0;
    Kind kind = Kind::kText;
    Helper* helper = nullptr;  // the one it was sent to
  };

  int seconds_;
  Pending pending_;
  Helper full_, mail_;
  int starts_ = 0;
};

// A document of a batch and its outcome.
struct ReadRequest {
  Kind kind;
  std::string_view bytes;
};
struct ReadResult {
  Status status;
  ForeignDocument doc;
};

// Several helpers side by side, each serving its share of a batch.
class ReaderPool {
 public:
  explicit ReaderPool(int helpers, std::string program = ReaderProgram(),
                      int seconds = kReadSeconds);
  ~ReaderPool();

  // The results in the order of the requests.
  std::vector<ReadResult> ReadAll(std::span<const ReadRequest> requests);

 private:
  std::vector<std::unique_ptr<ReaderClient>> clients_;
};

// The last line of what a helper wrote, printable ASCII only (escape
// sequences dropped, other bytes as '?'), at most 200 bytes.
std::string CleanLine(std::string_view said);

// How many helpers a batch of `documents` is worth on this machine.
int ReaderHelpersFor(std::size_t documents);

// The one-call entry, for a single document: recognises the kind
// (kinds.h) and reads the bytes with a helper of its own. NotFound
// when it is none of today's kinds; a failure's message completes "Could
// not read NAME: ...".
Status ReadDocumentBytes(std::string_view bytes, ForeignDocument* out);

// The first kForeignInputMax bytes of the file at `path` (all of it when
// shorter); an IOError with the system's reason when it cannot be read.
Status ReadInputBytes(const std::string& path, std::string* bytes);

}  // namespace orv
