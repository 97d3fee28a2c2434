// One connection to an IMAP server through libcurl, for reading a mailbox
// without changing it.
//
// libcurl does the protocol, TLS and the login; this class asks it for the
// few things a fetch needs and reads the untagged answers it hands back
// (imap_answers.h). The connection is TLS, always: implicit on imaps, and
// on imap STARTTLS is required (CURLUSESSL_ALL), so the password never
// travels in plain text. The peer's certificate is verified against the
// system's store (or --cafile's) and its name against the host.
//
// The mailbox is opened with EXAMINE, read-only, so that fetching a message
// (libcurl's UID FETCH n BODY[]) sets no \Seen flag on it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/sha256.h"
#include "base/status.h"
#include "fetch/mail_account.h"

namespace orv::fetch {

// The largest message a fetch takes; a larger one fails the fetch.
inline constexpr std::uint64_t kMaxMessageBytes = 1ull << 30;
// How much of a message's start is kept for its Message-ID.
inline constexpr std::size_t kHeaderPrefixBytes = 64u << 10;

// How many messages one SEARCH asks about: its answer line is at most
// 11 bytes a UID, well within the half of libcurl's buffer (kBufferBytes)
// that libcurl keeps of a line; it drops the rest of a longer one.
inline constexpr std::uint32_t kSearchSpan = 1000;
inline constexpr long kBufferBytes = 64 * 1024;

// The message numbers 1..exists in spans of at most kSearchSpan, the last
// span first. Another client may expunge while the spans are asked about;
// the messages after an expunged one move down a number, so a span asked
// later (a lower one) still holds every message that moved out of a span
// not yet asked, and none is passed over. (Taken from the first span up,
// a message could move from an unasked span into an asked one.)
struct SearchSpan {
  std::uint32_t low, high;
  bool operator==(const SearchSpan&) const = default;
};
std::vector<SearchSpan> SearchSpans(std::uint32_t exists);

struct SessionOptions {
  std::string cafile;  // empty: the system's certificate store
  // Asked while bytes come in; true stops the transfer ("Cancelled").
  std::function<bool()> cancelled;
};

// A message written to a file as it arrived.
struct FetchedFile {
  std::uint64_t size = 0;
  Sha256Value sha{};
  std::string head;  // its first kHeaderPrefixBytes bytes at most
};

class ImapSession {
 public:
  // Nothing is sent until the first call. `password` is handed to libcurl
  // only; it is not kept here.
  ImapSession(MailAccount account, const std::string& password, SessionOptions options);
  ~ImapSession();
  ImapSession(const ImapSession&) = delete;
  ImapSession& operator=(const ImapSession&) = delete;

  // Logs in and lists the mailboxes that can be opened.
  Status ListMailboxes(std::vector<std::string>* names);
  // Logs in and opens the account's mailbox read-only; its UIDVALIDITY
  // and how many messages it holds.
  Status Examine(std::uint32_t* uidvalidity, std::uint32_t* exists);
  // The UIDs of the open mailbox's `exists` messages from `first` up, and
  // on or after `since` ("1-Jan-2024") when it is not empty, in ascending
  // order. Asked for kSearchSpan messages at a time (by their numbers), so
  // that no answer line is longer than libcurl keeps whole.
  Status Search(std::uint32_t exists, std::uint32_t first, const std::string& since,
                std::vector<std::uint32_t>* uids);
  // Message `uid` of the open mailbox, written to the new file `path`.
  Status FetchToFile(std::uint32_t uid, const std::string& path, FetchedFile* file);
  // The Message-ID header section of message `uid` (a few lines).
  Status FetchMessageIdHeader(std::uint32_t uid, std::string* header);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The value of the Message-ID header in a message's header (`head` may be
// the header alone or a message's start), unfolded; empty when there is none.
std::string MessageIdOf(std::string_view head);

// The longest Message-ID the fetch compares by (catalogue::kMaxMessageId);
// a longer one counts as none.
inline constexpr std::size_t kMaxMessageIdBytes = 998;

// A Message-ID as the fetch compares and records it: without blanks and
// control bytes, empty when nothing is left, it is "-" or it is longer
// than kMaxMessageIdBytes.
std::string RecordedMessageId(std::string_view id);

}  // namespace orv::fetch
