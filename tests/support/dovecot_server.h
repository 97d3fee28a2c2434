// A Dovecot IMAP server of a test's own, on 127.0.0.1: its configuration,
// a certificate for 127.0.0.1 made with openssl, one user ("jo", password
// "secret") in a passwd-file and a maildir INBOX the test fills with
// generated messages. Started by Start, stopped (its master process, read
// from its pid file) when the object goes.
//
// Run as root, the login processes run as dovenull and the mail as the
// dovecot user (Dovecot refuses root for either); else everything runs as
// the test's own user.
#pragma once

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace orv::test {

// A port of 127.0.0.1 that nothing listens on just now.
inline int FreePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

inline bool Accepts(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

inline std::string DovecotProgram() {
  for (const char* p : {"/usr/sbin/dovecot", "/usr/local/sbin/dovecot"})
    if (::access(p, X_OK) == 0) return p;
  return {};
}

class DovecotServer {
 public:
  // `dir` holds everything; with `tls` false the server offers no TLS at
  // all (and so no STARTTLS).
  explicit DovecotServer(std::string dir, bool tls = true) : dir_(std::move(dir)), tls_(tls) {
    namespace fs = std::filesystem;
    fs::create_directories(dir_ + "/run");
    fs::create_directories(dir_ + "/state");
    for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(maildir() + "/" + sub);
    uid_ = ::getuid();
    gid_ = ::getgid();
    if (::geteuid() == 0) {
      if (passwd* pw = ::getpwnam("dovecot")) {
        uid_ = pw->pw_uid;
        gid_ = pw->pw_gid;
      }
      ::chmod(dir_.c_str(), 0755);
    }
  }
  ~DovecotServer() { Stop(); }

  std::string maildir() const { return dir_ + "/mail/jo/Maildir"; }
  std::string cafile() const { return dir_ + "/cert.pem"; }
  int imaps_port() const { return imaps_port_; }
  int imap_port() const { return imap_port_; }
  std::string Url(const std::string& mailbox = "INBOX") const {
    return "imaps://jo@127.0.0.1:" + std::to_string(imaps_port_) + "/" + mailbox;
  }

  // Writes the configuration and the certificate and starts the server;
  // false (with the reason in *why) when it does not come up.
  bool Start(std::string* why) {
    if (DovecotProgram().empty()) {
      *why = "dovecot is not installed (scripts/deps.sh --tests)";
      return false;
    }
    if (!std::filesystem::exists(cafile())) {
      std::string cmd =
          "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
          " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
          dir_ + "/key.pem' -out '" + cafile() + "' >/dev/null 2>&1";
      if (std::system(cmd.c_str()) != 0) {
        *why = "openssl could not make the certificate";
        return false;
      }
      ::chmod((dir_ + "/key.pem").c_str(), 0644);
    }
    if (imaps_port_ == 0) {
      imaps_port_ = FreePort();
      imap_port_ = FreePort();
    }
    WriteConfig();
    std::string cmd = DovecotProgram() + " -c '" + dir_ + "/dovecot.conf'";
    if (std::system(cmd.c_str()) != 0) {
      *why = "dovecot did not start: " + Log();
      return false;
    }
    for (int i = 0; i < 500; ++i) {
      if (Accepts(imap_port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    *why = "dovecot does not listen: " + Log();
    return false;
  }

  void Stop() {
    std::ifstream in(dir_ + "/run/master.pid");
    pid_t pid = 0;
    if (!(in >> pid) || pid <= 0) return;
    if (::kill(pid, SIGTERM) != 0) return;
    for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::filesystem::remove(dir_ + "/run/master.pid");
  }

  std::string Log() const {
    std::ifstream in(dir_ + "/dovecot.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Message `n`'s bytes: a Message-ID of its own (unless `with_id` is
  // false), dated `day` days after 2024-01-01.
  static std::string Message(int n, int day = 0, bool with_id = true) {
    std::time_t t = 1704067200 + static_cast<std::time_t>(day) * 86400 + n;
    char date[64];
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    std::string m;
    if (with_id) m += "Message-ID: <" + std::to_string(n) + ".fetch@orvane.test>\r\n";
    m += std::string("Date: ") + date + "\r\n";
    m += "From: Anna Bell <anna@orvane.test>\r\n";
    m += "To: Jo Kern <jo@orvane.test>\r\n";
    m += "Subject: Letter " + std::to_string(n) + "\r\n";
    m += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n";
    for (int line = 0; line < 20; ++line)
      m += "Line " + std::to_string(line) + " of letter " + std::to_string(n) + ".\r\n";
    return m;
  }

  // Puts `bytes` in the INBOX as an unseen message received `day` days
  // after 2024-01-01 (its file time, which IMAP takes as its date).
  void Deliver(const std::string& name, const std::string& bytes, int day = 0) {
    // Written in tmp/ and moved into cur/ already (unseen: no S after
    // ":2,"), as a delivery leaves it, so the server has nothing to move.
    std::string tmp = maildir() + "/tmp/" + name, path = maildir() + "/cur/" + name + ":2,";
    std::ofstream(tmp, std::ios::binary) << bytes;
    utimbuf times{};
    times.actime = times.modtime = 1704067200 + static_cast<std::time_t>(day) * 86400 + 3600;
    ::utime(tmp.c_str(), &times);
    Own(tmp);
    std::filesystem::rename(tmp, path);
  }
  // Messages first..last of Message(n).
  void DeliverMany(int first, int last) {
    for (int n = first; n <= last; ++n) Deliver("m" + std::to_string(n), Message(n));
  }

  // The server numbers the mailbox afresh (a new UIDVALIDITY) when it
  // finds its UID list and indexes gone; it must be stopped meanwhile.
  void ForgetUids() {
    namespace fs = std::filesystem;
    for (const auto& e : fs::directory_iterator(maildir()))
      if (e.path().filename().string().rfind("dovecot", 0) == 0) fs::remove_all(e.path());
  }

  // How many messages of the INBOX are marked seen.
  int SeenCount() const {
    int seen = 0;
    for (const char* sub : {"cur", "new"})
      for (const auto& e : std::filesystem::directory_iterator(maildir() + "/" + sub)) {
        std::string name = e.path().filename().string();
        std::size_t info = name.find(":2,");
        if (info != std::string::npos && name.find('S', info) != std::string::npos) ++seen;
      }
    return seen;
  }

 private:
  // Gives `path` (else the whole mail tree) to the mail's user.
  void Own(const std::string& path = {}) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) return;
    if (!path.empty()) {
      if (::chown(path.c_str(), uid_, gid_) != 0) return;
      return;
    }
    std::string top = dir_ + "/mail";
    if (::chown(top.c_str(), uid_, gid_) != 0) return;
    for (const auto& e : fs::recursive_directory_iterator(top))
      if (::chown(e.path().c_str(), uid_, gid_) != 0) return;
  }

  void WriteConfig() {
    Own();
    std::ofstream(dir_ + "/passwd")
        << "jo:{PLAIN}secret:" << uid_ << ":" << gid_ << "::" << dir_ << "/mail/jo::\n";
    std::string user = ::geteuid() == 0 ? "dovecot" : ::getpwuid(::getuid())->pw_name;
    std::string login = ::geteuid() == 0 ? "dovenull" : user;
    std::ofstream c(dir_ + "/dovecot.conf");
    c << "base_dir = " << dir_ << "/run\n"
      << "state_dir = " << dir_ << "/state\n"
      << "log_path = " << dir_ << "/dovecot.log\n"
      << "protocols = imap\nlisten = 127.0.0.1\n"
      << "ssl = " << (tls_ ? "yes" : "no") << "\n";
    if (tls_) c << "ssl_cert = <" << cafile() << "\nssl_key = <" << dir_ << "/key.pem\n";
    c << "disable_plaintext_auth = yes\nauth_mechanisms = plain login\nauth_failure_delay = 0\n"
      << "default_internal_user = " << user << "\ndefault_internal_group = " << GroupOf(gid_)
      << "\ndefault_login_user = " << login << "\n"
      << "first_valid_uid = 1\nmail_location = maildir:~/Maildir\n"
      << "passdb {\n  driver = passwd-file\n  args = " << dir_ << "/passwd\n}\n"
      << "userdb {\n  driver = passwd-file\n  args = " << dir_ << "/passwd\n}\n"
      << "service imap-login {\n  chroot =\n  inet_listener imap {\n    port = " << imap_port_
      << "\n  }\n  inet_listener imaps {\n    port = " << (tls_ ? imaps_port_ : 0)
      << "\n    ssl = yes\n  }\n}\n"
      << "service anvil {\n  chroot =\n}\nservice stats {\n  chroot =\n}\n";
  }

  static std::string GroupOf(gid_t gid) {
    group* g = ::getgrgid(gid);
    return g ? g->gr_name : std::to_string(gid);
  }

  std::string dir_;
  bool tls_;
  uid_t uid_;
  gid_t gid_;
  int imaps_port_ = 0;
  int imap_port_ = 0;
};

}  // namespace orv::test
