/*
 * Runs the IMAP commands of a fetch over one libcurl handle and turns its results into Status
 * values. Each method sets up a Sink, and Impl::Run performs the transfer; WriteBytes fills the
 * Sink's bounded answer or its file while Progress asks about cancelling. The method then reads
 * the collected answer with the parsers of imap_answers.h. Examine comes before Search and the two
 * message fetches, since these address the mailbox it opened read-only and Search needs its
 * message count. The handle keeps pointers into Impl, so Impl must outlive it.
 */
#include "fetch/imap_session.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "base/unique_fd.h"
#include "fetch/imap_answers.h"

namespace orv::fetch {

namespace {

// curl_global_init belongs to the process, not to a session, so sessions made on several threads
// share this flag.
std::once_flag curl_init;

// A quoted IMAP string.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // A name such as a"b goes out as "a\"b". Control bytes are not handled here; ParseMailAccount
    // refuses them in a mailbox name, so no line break ends the command early.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Where the write callback puts what libcurl receives.
struct Sink {
  // When `answer` is set the bytes go there and the file fields are not looked at; otherwise `fd`,
  // `file` and `sha` must all be set.
  AnswerText* answer = nullptr;  // the untagged answer, bounded
  int fd = -1;                   // or a message's file
  FetchedFile* file = nullptr;
  Sha256* sha = nullptr;
  // libcurl reports only CURLE_WRITE_ERROR when WriteBytes stops a transfer; this and too_large
  // carry the reason over to Run.
  int write_errno = 0;
  bool too_large = false;
};

// libcurl's write callback: any result other than the number of bytes offered ends the transfer
// with CURLE_WRITE_ERROR. It may be called many times for one message, so size, hash and head
// build up from call to call.
size_t WriteBytes(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  std::string_view bytes(data, n);
  if (sink->answer) return sink->answer->Append(bytes) ? n : 0;
  if (!sink->file) return 0;
  // Compared by what is left, so nothing can wrap: size never passes kMaxMessageBytes. The piece
  // that would pass it is neither counted nor written.
  if (n > kMaxMessageBytes - sink->file->size) {
    sink->too_large = true;
    return 0;
  }
  sink->file->size += n;
  sink->sha->Update(bytes);
  if (sink->file->head.size() < kHeaderPrefixBytes)
    sink->file->head.append(bytes.substr(0, kHeaderPrefixBytes - sink->file->head.size()));
  while (!bytes.empty()) {
    // write may take fewer bytes than it is given, so the loop goes on with the rest; a signal
    // that interrupts it is no failure.
    ssize_t w = ::write(sink->fd, bytes.data(), bytes.size());
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      sink->write_errno = errno ? errno : EIO;
      return 0;
    }
    bytes.remove_prefix(static_cast<std::size_t>(w));
  }
  return n;
}

// A result other than 0 makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which Run words as
// "Cancelled". An empty function is tested for first, because calling one would throw.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* cancelled = static_cast<std::function<bool()>*>(user);
  return (*cancelled && (*cancelled)()) ? 1 : 0;
}

}  // namespace

struct ImapSession::Impl {
  MailAccount account;
  SessionOptions options;
  CURL* curl = nullptr;
  // libcurl writes here through a pointer it was given once, so the buffer must not move while the
  // handle lives.
  char error[CURL_ERROR_SIZE] = {};
  bool logged_in = false;  // a command has succeeded: the login is behind us

  // Runs one transfer of `url` (with `command` as the custom request when
  // not empty) into `sink`, and words a failure for a person.
  Status Run(const std::string& url, const std::string& command, Sink* sink,
             const std::string& what) {
    // libcurl may fail without writing a text; clearing the buffer keeps an earlier command's
    // error from being shown, and curl_easy_strerror then fills in.
    error[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Options stay on the handle between transfers, so a fetch without a command has to take the
    // last one's custom request away with a null.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command.empty() ? nullptr : command.c_str());
    // Only valid until the caller's Sink goes out of scope, so every Run sets it anew.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, sink);
    CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) {
      logged_in = true;
      return Status::Ok();
    }
    const std::string server = account.host + ":" + std::to_string(account.port);
    std::string detail = error[0] ? error : curl_easy_strerror(rc);
    switch (rc) {
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_CONNECT:
      case CURLE_OPERATION_TIMEDOUT:
        return Status::IOError("?Cannot reach the mail server " + server + ": " + detail);
      case CURLE_PEER_FAILED_VERIFICATION:
        return Status::IOError("?The certificate of " + account.host +
                               " does not verify, so nothing was sent to it: " + detail);
      case CURLE_SSL_CACERT_BADFILE:
        return Status::IOError("?Cannot read the certificates of " + options.cafile);
      case CURLE_SSL_CONNECT_ERROR:
        return Status::IOError("?No secure connection to " + server + ": " + detail);
      case CURLE_USE_SSL_FAILED:
        return Status::IOError("?The mail server " + server +
                               " does not offer STARTTLS; the password is never sent in plain "
                               "text (use imaps:// if it takes TLS from the start)");
      case CURLE_LOGIN_DENIED:
        // Once a command has succeeded the login is known to be good, so a later denial is
        // reported as a failure of `what` instead of a refused login.
        if (!logged_in)
          return Status::IOError("?The mail server " + server + " refused the login of " +
                                 account.user + ": " + detail);
        break;
      case CURLE_ABORTED_BY_CALLBACK:
        return Status::InvalidArgument("Cancelled");
      case CURLE_WRITE_ERROR:
        // The Sink tells the causes of a write error apart. If none of them is set, the general
        // wording below is used.
        if (sink->too_large)
          return Status::Full("?" + what + " is larger than " +
                              std::to_string(kMaxMessageBytes >> 20) + " MiB");
        if (sink->write_errno)
          return Status::IOError("?Cannot write " + what + ": " + std::strerror(sink->write_errno));
        if (sink->answer && sink->answer->overflowed())
          return Status::Corruption("?The mail server's answer to " + what + " is longer than " +
                                    std::to_string(kMaxAnswerBytes >> 20) + " MiB");
        break;
      default:
        break;
    }
    if (!logged_in) return Status::IOError("?The mail server " + server + " failed: " + detail);
    return Status::IOError("?The mail server " + server + " failed at " + what + ": " + detail);
  }
};

ImapSession::ImapSession(MailAccount account, const std::string& password, SessionOptions options)
    : impl_(std::make_unique<Impl>()) {
  std::call_once(curl_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  impl_->account = std::move(account);
  impl_->options = std::move(options);
  CURL* c = impl_->curl = curl_easy_init();
  // The handle stays null, and each method that talks to the server tests for that before it does
  // anything else.
  if (!c) return;
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "imap,imaps");
  curl_easy_setopt(c, CURLOPT_USERNAME, impl_->account.user.c_str());
  // libcurl copies string options, so `password` need not outlive the constructor.
  curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
  curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (!impl_->options.cafile.empty())
    curl_easy_setopt(c, CURLOPT_CAINFO, impl_->options.cafile.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, impl_->error);
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kBufferBytes);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBytes);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
  // Together with the next line: a transfer slower than 1 byte a second for 60 seconds is given up
  // as timed out. There is no limit on the whole time, so a large message on a slow line can still
  // finish.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
  // Without this libcurl never calls Progress, and cancelling would have no effect.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
  // Points into Impl, so it must be set after the options were moved there.
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &impl_->options.cancelled);
}

ImapSession::~ImapSession() {
  // Runs before impl_ is freed, while the error buffer and the cancel function the handle points
  // to still exist.
  if (impl_->curl) curl_easy_cleanup(impl_->curl);
}

Status ImapSession::ListMailboxes(std::vector<std::string>* names) {
  if (!impl_->curl) return Status::IOError("?The mail connection could not be set up");
  AnswerText answer;
  Sink sink{&answer};
  // The server's address names no mailbox, so libcurl selects none before it sends the LIST.
  Status s = impl_->Run(impl_->account.ServerUrl(), "LIST \"\" \"*\"", &sink, "LIST");
  if (!s.ok()) return s;
  *names = ReadList(answer.text());
  return Status::Ok();
}

Status ImapSession::Examine(std::uint32_t* uidvalidity, std::uint32_t* exists) {
  if (!impl_->curl) return Status::IOError("?The mail connection could not be set up");
  const MailAccount& a = impl_->account;
  // The login first, on its own, so that a refused login is told apart from
  // a mailbox that cannot be opened.
  AnswerText listed;
  Sink list_sink{&listed};
  Status s = impl_->Run(a.ServerUrl(), "LIST \"\" " + Quoted(a.mailbox), &list_sink, "LIST");
  if (!s.ok()) return s;
  std::vector<std::string> names = ReadList(listed.text());
  // IMAP takes INBOX in any case, so the server may list it in another spelling than the address
  // has.
  const bool inbox = [&] {
    std::string upper = a.mailbox;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    return upper == "INBOX";
  }();
  // LIST reads * and % in a name as wildcards, so the answer may hold other mailboxes; only an
  // equal name counts.
  if (!inbox && std::find(names.begin(), names.end(), a.mailbox) == names.end())
    return Status::NotFound("?There is no mailbox " + a.mailbox + " for " + a.Shown());
  // libcurl selects the mailbox of the address; EXAMINE then opens it
  // read-only on the same connection, and libcurl, which takes it for
  // selected already, fetches from it as it is.
  AnswerText answer;
  Sink sink{&answer};
  s = impl_->Run(a.MailboxUrl(), "EXAMINE " + Quoted(a.mailbox), &sink, "EXAMINE");
  if (!s.ok()) {
    // Run words a general failure after the login as "failed at EXAMINE", which this finds; a
    // server that cannot be reached has other words and is passed on as it is.
    if (s.message().find("Select failed") != std::string::npos ||
        s.message().find("EXAMINE") != std::string::npos)
      return Status::NotFound("?The mailbox " + a.mailbox + " of " + a.Shown() +
                              " cannot be opened");
    return s;
  }
  std::optional<std::uint32_t> v = FindUidValidity(answer.text());
  if (!v) return Status::Corruption("?The mail server gave no UIDVALIDITY for " + a.mailbox);
  std::optional<std::uint32_t> n = FindExists(answer.text());
  if (!n)
    return Status::Corruption("?The mail server did not say how many messages " + a.mailbox +
                              " holds");
  *uidvalidity = *v;
  *exists = *n;
  return Status::Ok();
}

std::vector<SearchSpan> SearchSpans(std::uint32_t exists) {
  std::vector<SearchSpan> spans;
  // Counted in 64 bits, because adding the span near 2^32 would wrap and the loop would not end.
  // With 2500 messages the spans are 1-1000, 1001-2000 and 2001-2500, then turned round; with 0
  // there are none.
  for (std::uint64_t low = 1; low <= exists; low += kSearchSpan)
    spans.push_back({static_cast<std::uint32_t>(low),
                     static_cast<std::uint32_t>(std::min<std::uint64_t>(exists, low + kSearchSpan - 1))});
  std::reverse(spans.begin(), spans.end());
  return spans;
}

Status ImapSession::Search(std::uint32_t exists, std::uint32_t first, const std::string& since,
                           std::vector<std::uint32_t>* uids) {
  std::vector<std::uint32_t> found;
  for (const auto [low, high] : SearchSpans(exists)) {
    AnswerText answer;
    Sink sink{&answer};
    // For example "UID SEARCH 2001:2500 UID 18:* SINCE 1-Jan-2024": message numbers first, then
    // the UIDs and the date that narrow them down.
    std::string command = "UID SEARCH " + std::to_string(low) + ":" + std::to_string(high) +
                          " UID " + std::to_string(first) + ":*";
    if (!since.empty()) command += " SINCE " + since;
    Status s = impl_->Run(impl_->account.MailboxUrl(), command, &sink, "SEARCH");
    if (!s.ok()) return s;
    std::vector<std::uint32_t> part;
    // A message has one UID, so a span of 2001 to 2500 can give 500 at most.
    if (!ReadSearch(answer.text(), &part) || part.size() > high - low + 1)
      return Status::Corruption("?The mail server's SEARCH answer is not a list of UIDs");
    found.insert(found.end(), part.begin(), part.end());
  }
  // "n:*" holds the last message even when its UID is below n.
  std::erase_if(found, [&](std::uint32_t u) { return u < first; });
  std::sort(found.begin(), found.end());
  // A message that moved down a number between two commands can be in both answers, so equal UIDs
  // are made one. `uids` is set only after every span has succeeded.
  found.erase(std::unique(found.begin(), found.end()), found.end());
  *uids = std::move(found);
  return Status::Ok();
}

Status ImapSession::FetchToFile(std::uint32_t uid, const std::string& path, FetchedFile* file) {
  // O_EXCL refuses a path that already exists, so no other file is overwritten, and 0600 leaves
  // the message to its owner alone. After a failed transfer the file stays, holding what had
  // arrived.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd) return Status::IOError("?Cannot write " + path + ": " + std::strerror(errno));
  *file = {};
  Sha256 sha;
  Sink sink;
  sink.fd = fd.get();
  sink.file = file;
  sink.sha = &sha;
  Status s = impl_->Run(impl_->account.MailboxUrl(";UID=" + std::to_string(uid)), {}, &sink,
                        "message UID " + std::to_string(uid));
  if (!s.ok()) return s;
  // Set only when the whole message has arrived; after a failure size and head may be partly
  // filled while this is still zero.
  file->sha = sha.Finish();
  return Status::Ok();
}

Status ImapSession::FetchMessageIdHeader(std::uint32_t uid, std::string* header) {
  // An answer longer than kHeaderPrefixBytes fails the call; it is not cut short.
  AnswerText answer(kHeaderPrefixBytes);
  Sink sink{&answer};
  Status s = impl_->Run(impl_->account.MailboxUrl(";UID=" + std::to_string(uid) +
                                                  ";SECTION=HEADER.FIELDS%20(MESSAGE-ID)"),
                        {}, &sink, "the Message-ID of UID " + std::to_string(uid));
  if (!s.ok()) return s;
  *header = answer.text();
  return Status::Ok();
}

std::string MessageIdOf(std::string_view head) {
  // The header ends at the first empty line.
  std::size_t pos = 0;
  std::string value;
  bool in_id = false;
  while (pos < head.size()) {
    std::size_t end = head.find('\n', pos);
    std::string_view line = head.substr(pos, end == std::string_view::npos ? end : end - pos);
    pos = end == std::string_view::npos ? head.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    if (line[0] == ' ' || line[0] == '\t') {
      if (in_id) value += std::string(line);
      continue;
    }
    // The next header field ends the value, so the first Message-ID is the one that counts.
    if (in_id) break;
    // The length is tested first because a string_view has no closing zero for strncasecmp to stop
    // at.
    if (line.size() >= 11 && strncasecmp(line.data(), "Message-ID:", 11) == 0) {
      in_id = true;
      value = std::string(line.substr(11));
    }
  }
  std::string out;
  for (char c : value)
    if (c != ' ' && c != '\t') out += c;
  return out;
}

std::string RecordedMessageId(std::string_view id) {
  std::string out;
  for (char c : id)
    if (static_cast<unsigned char>(c) > ' ' && c != 0x7F) out += c;
  // A record line writes "-" for no Message-ID, so an ID that is just that counts as none. The
  // length is taken after the blanks are gone.
  if (out.size() > kMaxMessageIdBytes || out == "-") return {};
  return out;
}

}  // namespace orv::fetch
