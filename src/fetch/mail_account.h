// The mailbox a fetch reads, as orvtool names it:
// imaps://USER@HOST[:PORT]/MAILBOX (TLS from the start, port 993) or
// imap://USER@HOST[:PORT]/MAILBOX (port 143, where STARTTLS is required).
// USER may hold '@' (the last one ends it) and, like MAILBOX, %XX escapes.
// A password in the address is refused: it would stand in the process list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"

namespace orv::fetch {

struct MailAccount {
  bool implicit_tls = true;  // imaps
  std::string user;
  std::string host;  // lower case; an IPv6 address without brackets
  std::uint16_t port = 993;
  std::string mailbox;  // decoded; "INBOX" when the address names none

  // The address of the server alone, for libcurl: "imaps://host:port/".
  std::string ServerUrl() const;
  // The server's address with `mailbox` (escaped) and `rest` after it
  // (";UID=5"), for libcurl.
  std::string MailboxUrl(std::string_view rest = {}) const;
  // How the catalogue's fetched lines name the mailbox: the scheme, the user, the host,
  // the port when it is not the scheme's own and the mailbox, escaped so
  // that it holds no blank: "imaps://jo@mail.example/INBOX".
  std::string RecordKey() const;
  // "jo@mail.example" for messages.
  std::string Shown() const;
};

// Reads an address of the forms above; kInvalidArgument with a message
// that says what is wrong.
Status ParseMailAccount(std::string_view text, MailAccount* account);

// `text` with every byte outside letters, digits and "-._~" as %XX, and
// '/' too unless keep_slash.
std::string EscapeUrlPart(std::string_view text, bool keep_slash);

}  // namespace orv::fetch
