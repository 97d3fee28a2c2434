// orvtool fetch: archives an IMAP mailbox into a folder, only what is new
// on each later run (fetch/fetch_mailbox.h).
//
// The password is never an argument: --password-command runs a command
// (through /bin/sh) whose first line of output is the password, else it is
// asked for on the terminal with the echo off.
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "fetch/fetch_mailbox.h"
#include "fetch/imap_session.h"
#include "fetch/mail_account.h"
#include "intake/date_text.h"
#include "store/folder.h"
#include "tool/args.h"
#include "tool/commands.h"
#include "tool/relayed.h"

namespace orv::tool {

namespace {

constexpr std::size_t kMaxPasswordBytes = 4096;

// Overwrites the password's bytes before the string goes.
struct Secret {
  std::string text;
  ~Secret() {
    if (!text.empty()) explicit_bzero(text.data(), text.size());
  }
};

// The first line `command` prints, run by /bin/sh with the terminal as its
// standard input and standard error.
Status PasswordFromCommand(const std::string& command, Secret* password) {
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0)
    return Status::IOError(std::string("?Cannot run the password command: ") +
                           std::strerror(errno));
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    return Status::IOError(std::string("?Cannot run the password command: ") +
                           std::strerror(errno));
  }
  if (pid == 0) {
    ::dup2(pipefd[1], STDOUT_FILENO);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipefd[1]);
  UniqueFd in(pipefd[0]);
  std::string out;
  char buf[512];
  bool too_long = false;
  for (;;) {
    ssize_t n = ::read(in.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (out.size() + static_cast<std::size_t>(n) > kMaxPasswordBytes)
      too_long = true;
    else
      out.append(buf, static_cast<std::size_t>(n));
  }
  explicit_bzero(buf, sizeof buf);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  password->text = out.substr(0, out.find('\n'));
  explicit_bzero(out.data(), out.size());
  if (!password->text.empty() && password->text.back() == '\r') password->text.pop_back();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Status::IOError("?The password command failed: " + command);
  if (too_long) return Status::InvalidArgument("?The password command printed too much");
  if (password->text.empty())
    return Status::InvalidArgument("?The password command printed no password");
  return Status::Ok();
}

// Asks on the terminal, the echo off.
Status PasswordFromTerminal(const std::string& shown, Secret* password) {
  UniqueFd tty(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
  if (!tty)
    return Status::InvalidArgument(
        "?No terminal to ask for the password on: give --password-command");
  // The echo goes off before the prompt shows: a password typed the moment
  // the prompt appears (or pasted) must never be echoed. What was typed
  // before the prompt is dropped, as for any password prompt.
  termios old{};
  const bool not_a_terminal = ::tcgetattr(tty.get(), &old) != 0;
  if (!not_a_terminal) {
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(tty.get(), TCSAFLUSH, &quiet);
  }
  const std::string prompt = "Password for " + shown + ": ";
  if (::write(tty.get(), prompt.data(), prompt.size()) < 0) {
    const int error = errno;
    if (!not_a_terminal) ::tcsetattr(tty.get(), TCSANOW, &old);
    return Status::IOError("?Cannot ask for the password on the terminal: " +
                           std::string(std::strerror(error)));
  }
  char c;
  bool too_long = false;
  for (;;) {
    ssize_t n = ::read(tty.get(), &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    if (password->text.size() < kMaxPasswordBytes)
      password->text += c;
    else
      too_long = true;
  }
  if (!not_a_terminal) ::tcsetattr(tty.get(), TCSANOW, &old);
  if (too_long) return Status::InvalidArgument("?The password is too long");
  if (password->text.empty()) return Status::InvalidArgument("?No password given");
  return Status::Ok();
}

int Fetch(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {"since", "password-command", "cafile"}, {});
  if (!a.error.empty() || a.positional.size() != 2) return UsageError(kFetchUsage, a.error);
  fetch::MailAccount account;
  Status s = fetch::ParseMailAccount(a.positional[1], &account);
  if (!s.ok()) return UsageError(kFetchUsage, s.message());
  fetch::FetchOptions options;
  if (auto since = a.values.find("since"); since != a.values.end()) {
    date day;
    s = ParseDateText(since->second, &day);
    if (!s.ok()) return Fail(s.message());
    options.since = fetch::ImapDate(day);
    if (options.since.empty()) return Fail("?Bad date - " + since->second);
  }
  std::unique_ptr<Folder> folder;
  s = Folder::Open(a.positional[0], &folder);
  if (!s.ok()) return Fail(s.message());

  Secret password;
  auto command = a.values.find("password-command");
  s = command != a.values.end() ? PasswordFromCommand(command->second, &password)
                                : PasswordFromTerminal(account.Shown(), &password);
  if (!s.ok()) return Fail(s.message());
  fetch::SessionOptions session_options;
  if (auto cafile = a.values.find("cafile"); cafile != a.values.end())
    session_options.cafile = cafile->second;
  fetch::ImapSession session(account, password.text, session_options);
  explicit_bzero(password.text.data(), password.text.size());
  password.text.clear();

  fetch::FetchSummary summary;
  s = fetch::FetchMailbox(*folder, session, account, options, &summary);
  if (summary.added || summary.skipped || s.ok())
    std::cout << fetch::SummaryText(summary, folder->path(), account) << '\n' << std::flush;
  return s.ok() ? kExitDone : Fail(s.message());
}

OrvtoolCommand fetch_command({"fetch", kFetchUsage, Fetch});

}  // namespace

}  // namespace orv::tool
