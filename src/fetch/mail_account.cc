/*
 * Parses a mailbox address into a MailAccount and builds from it the URLs for libcurl and the key
 * for the fetch record. ParseMailAccount cuts the address at its separators first and decodes
 * percent escapes after, so an escaped separator stays part of a name. The fields therefore hold
 * plain text, and EscapeUrlPart encodes them again wherever a URL or key is made. The host is kept
 * without brackets, which HostPart puts back.
 */
#include "fetch/mail_account.h"

#include <optional>

#include "base/ascii.h"

namespace orv::fetch {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must be there: "jo%40x" gives "jo@x", while "jo%4" is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

bool HasControl(std::string_view text) {
  // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative and so as
  // control bytes.
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

std::string HostPart(const MailAccount& a) {
  // Only an IPv6 address has colons in it; without the brackets its last group would read as a
  // port.
  return a.host.find(':') != std::string::npos ? "[" + a.host + "]" : a.host;
}

}  // namespace

std::string EscapeUrlPart(std::string_view text, bool keep_slash) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // Unsigned, because a negative char would index outside kHex. A blank, 0x20, becomes %20.
    auto u = static_cast<unsigned char>(c);
    // A semicolon is not among these, so a mailbox name cannot be taken for the ";UID=" part that
    // follows it in a URL.
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || (keep_slash && c == '/');
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

std::string MailAccount::ServerUrl() const {
  return std::string(implicit_tls ? "imaps://" : "imap://") + HostPart(*this) + ":" +
         std::to_string(port) + "/";
}

std::string MailAccount::MailboxUrl(std::string_view rest) const {
  // `rest` is added as it is, so the caller must have escaped it.
  return ServerUrl() + EscapeUrlPart(mailbox, true) + std::string(rest);
}

std::string MailAccount::RecordKey() const {
  std::string key = std::string(implicit_tls ? "imaps://" : "imap://") +
                    EscapeUrlPart(user, false) + "@" + HostPart(*this);
  // The usual port is left out, so an address with :993 and one without give the same key for
  // imaps. Stored fetch records hold this text, and a change of its form would no longer equal
  // theirs.
  if (port != (implicit_tls ? 993 : 143)) key += ":" + std::to_string(port);
  return key + "/" + EscapeUrlPart(mailbox, true);
}

std::string MailAccount::Shown() const { return user + "@" + HostPart(*this); }

Status ParseMailAccount(std::string_view text, MailAccount* account) {
  auto bad = [&](const std::string& why) {
    return Status::InvalidArgument("?Bad mailbox address - " + std::string(text) + ": " + why);
  };
  MailAccount a;
  std::string_view rest = text;
  if (rest.substr(0, 8) == "imaps://") {
    rest.remove_prefix(8);
  } else if (rest.substr(0, 7) == "imap://") {
    a.implicit_tls = false;
    a.port = 143;
    rest.remove_prefix(7);
  } else {
    return bad("it must start with imaps:// or imap://");
  }
  std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? "" : rest.substr(slash + 1);
  // The last @ divides user and host, so a user name that is itself a mail address may be written
  // unescaped.
  std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos || at == 0) return bad("it names no user (USER@HOST)");
  std::string_view user = authority.substr(0, at), hostport = authority.substr(at + 1);
  // Looked for before decoding, so a user name with a colon can still be given as %3A.
  if (user.find(':') != std::string_view::npos)
    return bad("a password does not belong in the address; use --password-command");
  std::optional<std::string> u = Unescape(user);
  if (!u || u->empty() || HasControl(*u)) return bad("the user name is not readable");
  a.user = *u;
  std::string_view host = hostport, port;
  // "[::1]:1143" gives the host ::1 and the port 1143; the colons inside the brackets are not
  // taken for the port's.
  if (!hostport.empty() && hostport[0] == '[') {
    std::size_t close = hostport.find(']');
    if (close == std::string_view::npos) return bad("an unclosed [");
    host = hostport.substr(1, close - 1);
    std::string_view after = hostport.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return bad("the host is not readable");
      port = after.substr(1);
    }
  } else if (std::size_t colon = hostport.rfind(':'); colon != std::string_view::npos) {
    host = hostport.substr(0, colon);
    port = hostport.substr(colon + 1);
  }
  if (host.empty()) return bad("it names no host");
  for (char c : host) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '.' || c == ':';
    if (!ok) return bad("the host is not readable");
    // Host names do not depend on case, so one spelling is kept and RecordKey stays the same
    // however the address was typed.
    a.host += AsciiLower(c);
  }
  // The second test catches "mail.example:", where a port was begun but not given. host is not
  // empty here, so neither is hostport, and back() is allowed.
  if (!port.empty() || hostport.back() == ':') {
    unsigned long n = 0;
    // Five digits at most keep n to 99999, so the sum below cannot overflow.
    if (port.empty() || port.size() > 5) return bad("the port is not a number of 1 to 65535");
    for (char c : port) {
      if (c < '0' || c > '9') return bad("the port is not a number of 1 to 65535");
      n = n * 10 + static_cast<unsigned long>(c - '0');
    }
    if (n == 0 || n > 65535) return bad("the port is not a number of 1 to 65535");
    a.port = static_cast<std::uint16_t>(n);
  }
  std::optional<std::string> m = Unescape(path);
  // Tested after decoding, so a line break written as %0D%0A is found too. The mailbox name later
  // goes into an IMAP command line, which a line break would end.
  if (!m || HasControl(*m)) return bad("the mailbox name is not readable");
  // An address with no path, or with just a slash after the host, means INBOX.
  a.mailbox = m->empty() ? "INBOX" : *m;
  *account = std::move(a);
  return Status::Ok();
}

}  // namespace orv::fetch
