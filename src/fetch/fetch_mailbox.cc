#include "fetch/fetch_mailbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "base/ascii.h"
#include "base/paths.h"
#include "base/sha256.h"
#include "base/unique_fd.h"
#include "fetch/fetch_record.h"
#include "intake/add_rules.h"
#include "intake/document_info.h"
#include "intake/mbox_add.h"
#include "store/folder_format.h"
#include "store/stored_hash.h"

namespace orv::fetch {

namespace {

constexpr char kWorkPrefix[] = ".orv-fetch-";
constexpr std::size_t kUniqueChars = 6;  // what mkdtemp puts for XXXXXX

// The mark of one folder's working directories: ".orv-fetch-", 16
// hexadecimal digits of the SHA-256 of the folder's file name, "-".
std::string PrefixFor(const std::string& folder) {
  Sha256 hash;
  hash.Update(BaseName(folder));
  return kWorkPrefix + HexText(hash.Finish()).substr(0, 16) + "-";
}

date Today() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return date{static_cast<std::int16_t>(tm.tm_mday), static_cast<std::int16_t>(tm.tm_mon + 1),
              static_cast<std::int16_t>(tm.tm_year)};
}

// A mail document by its stored name: the extension EML, in any case.
bool IsEmlName(const DOC& doc) {
  return EqualsIgnoringAsciiCase(PaddedName(doc).substr(8), "EML ");
}

Status WriteFile(const std::string& path, std::string_view bytes) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd) return Status::IOError("?Cannot write " + path + ": " + std::strerror(errno));
  while (!bytes.empty()) {
    ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Status::IOError("?Cannot write " + path + ": " + std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return Status::Ok();
}

// The working directory beside the folder, and the ones killed fetches into
// the same folder left (the folder's lock keeps out any fetch that could
// still use them). A fetch into another folder of the directory may be
// running: its directories carry another folder's mark and are left alone.
class WorkDir {
 public:
  WorkDir() = default;
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  ~WorkDir() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

  Status Make(const std::string& folder) {
    std::string dir = DirectoryOf(folder);
    if (dir.empty()) dir = ".";
    const std::string prefix = PrefixFor(folder);
    if (DIR* d = ::opendir(dir.c_str())) {
      while (dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name.size() != prefix.size() + kUniqueChars || name.rfind(prefix, 0) != 0) continue;
        std::error_code ec;
        std::filesystem::remove_all(JoinPath(dir, e->d_name), ec);
      }
      ::closedir(d);
    }
    std::string pattern = JoinPath(dir, prefix + "XXXXXX");
    if (!::mkdtemp(pattern.data()))
      return Status::IOError("?Cannot make a directory beside " + folder + ": " +
                             std::strerror(errno));
    path_ = pattern;
    return Status::Ok();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// What the folder holds of mail: the SHA-256 of each stored .EML document,
// and the Message-IDs it is known to hold with the document of each.
struct FolderMail {
  std::set<Sha256Value> hashes;
  std::map<std::string, Sha256Value> ids;
  std::vector<RecordLine> trusted;  // the record's lines that count
};

Status ReadFolderMail(const Folder& folder, FolderMail* mail) {
  ReadAtFn read = ReaderOf(folder);
  for (const DOC& doc : folder.docs()) {
    if ((doc.wDocStatus & kStatusExternal) || !IsEmlName(doc)) continue;
    Sha256Value sha;
    Status s = HashStoredBytes(read, doc, &sha);
    if (!s.ok()) return s;
    mail->hashes.insert(sha);
    std::string head =
        ReadStoredRange(read, doc, 0, std::min<std::size_t>(doc.ulByteCount, kHeaderPrefixBytes));
    std::string id = RecordedMessageId(MessageIdOf(head));
    if (!id.empty()) mail->ids.emplace(id, sha);
  }
  std::vector<RecordLine> lines;
  Status s = LoadRecord(folder.docs(), read, &lines);
  if (!s.ok()) return s;
  mail->trusted = TrustedLines(std::move(lines), mail->hashes);
  for (const RecordLine& r : mail->trusted)
    if (!r.message_id.empty()) mail->ids.emplace(r.message_id, r.sha);
  return Status::Ok();
}

// One batch on its way into the folder.
struct Batch {
  std::vector<std::string> paths;  // the message files
  std::vector<RecordLine> lines;   // the record of the messages and of those skipped
  std::uint64_t bytes = 0;
};

Status AddBatch(Folder& folder, const MailAccount& account, const std::string& work, Batch* batch,
                FetchSummary* summary) {
  if (batch->paths.empty() && batch->lines.empty()) return Status::Ok();
  std::vector<DocumentInfo> infos = GetDocumentInfos(batch->paths);
  const date today = Today();
  std::vector<PendingDocument> docs;
  for (std::size_t i = 0; i < batch->paths.size(); ++i) {
    PendingDocument d;
    d.path = batch->paths[i];
    d.to = FormField(infos[i].to, kToWidth);
    d.from = FormField(infos[i].from, kFromWidth);
    d.subject = FormField(infos[i].subject, kSubjectWidth);
    d.day = infos[i].dated ? infos[i].own_date : today;
    docs.push_back(std::move(d));
  }
  std::string record = JoinPath(work, kFetchRecordName);
  Status s = WriteFile(record, RecordText(batch->lines));
  if (!s.ok()) return s;
  PendingDocument r;
  r.path = record;
  r.to = FormField("Fetch record", kToWidth);
  r.from = FormField(kFetchRecordFrom, kFromWidth);
  r.subject = FormField(account.RecordKey(), kSubjectWidth);
  r.day = today;
  docs.push_back(std::move(r));
  std::vector<Status> results;
  s = folder.AddDocuments(docs, &results);
  for (std::size_t i = 0; s.ok() && i < results.size(); ++i)
    if (!results[i].ok()) s = results[i];
  if (!s.ok()) return s;
  summary->added += batch->paths.size();
  for (const std::string& p : batch->paths) ::unlink(p.c_str());
  *batch = {};
  return Status::Ok();
}

}  // namespace

bool LastRecordedAccount(const Folder& folder, MailAccount* account) {
  std::vector<RecordLine> lines;
  if (!LoadRecord(folder.docs(), ReaderOf(folder), &lines).ok() || lines.empty()) return false;
  return ParseMailAccount(lines.back().mailbox, account).ok();
}

std::string ImapDate(const date& day) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (day.m < 1 || day.m > 12) return {};
  return std::to_string(day.d) + "-" + kMonths[day.m - 1] + "-" + std::to_string(1900 + day.y);
}

std::string SummaryText(const FetchSummary& summary, const std::string& folder,
                        const MailAccount& account) {
  std::string text = std::to_string(summary.added) +
                     (summary.added == 1 ? " message" : " messages") + " added to " +
                     BaseName(folder) + " from " + account.RecordKey() + "; " +
                     std::to_string(summary.skipped) + " already in the folder, skipped";
  if (summary.by_message_id) text += " (the mailbox was numbered anew: compared by Message-ID)";
  return text;
}

Status FetchMailbox(Folder& folder, ImapSession& session, const MailAccount& account,
                    const FetchOptions& options, FetchSummary* summary) {
  *summary = {};
  if (folder.read_only()) return Status::InvalidArgument("?Folder is read-only - " + folder.path());
  std::uint32_t uidvalidity = 0, exists = 0;
  Status s = session.Examine(&uidvalidity, &exists);
  if (!s.ok()) return s;

  FolderMail mail;
  s = ReadFolderMail(folder, &mail);
  if (!s.ok()) return s;
  const std::string key = account.RecordKey();
  bool named = false;
  std::uint32_t highest = 0;
  for (const RecordLine& r : mail.trusted) {
    if (r.mailbox != key) continue;
    named = true;
    if (r.uidvalidity == uidvalidity) highest = std::max(highest, r.uid);
  }
  // Named, but under another UIDVALIDITY only.
  const bool by_id = named && highest == 0;
  summary->by_message_id = by_id;
  if (highest == 0xFFFFFFFFu) return Status::Ok();

  std::vector<std::uint32_t> uids;
  s = session.Search(exists, highest + 1, options.since, &uids);
  if (!s.ok()) return s;

  WorkDir work;
  s = work.Make(folder.path());
  if (!s.ok()) return s;
  Batch batch;
  auto cancelled = [&] { return options.cancelled && options.cancelled(); };
  auto skip = [&](std::uint32_t uid, const Sha256Value& sha, const std::string& id) {
    batch.lines.push_back({key, uidvalidity, uid, sha, id});
    ++summary->skipped;
  };
  for (std::size_t n = 0; n < uids.size(); ++n) {
    const std::uint32_t uid = uids[n];
    if (cancelled()) {
      s = Status::InvalidArgument("Cancelled");
      break;
    }
    if (by_id) {
      std::string header;
      s = session.FetchMessageIdHeader(uid, &header);
      if (!s.ok()) break;
      std::string id = RecordedMessageId(MessageIdOf(header));
      if (auto known = mail.ids.find(id); !id.empty() && known != mail.ids.end()) {
        skip(uid, known->second, id);
        if (options.progress) options.progress(n + 1, uids.size());
        continue;
      }
    }
    const std::uint16_t next_id = static_cast<std::uint16_t>(
        std::min<std::size_t>(kMaxDocumentId, folder.last_id() + 1 + batch.paths.size()));
    std::string path = JoinPath(work.path(), MboxMessageName(next_id));
    FetchedFile file;
    s = session.FetchToFile(uid, path, &file);
    if (!s.ok()) {
      ::unlink(path.c_str());
      break;
    }
    std::string id = RecordedMessageId(MessageIdOf(file.head));
    auto known = id.empty() ? mail.ids.end() : mail.ids.find(id);
    if (known != mail.ids.end()) {
      skip(uid, known->second, id);
      ::unlink(path.c_str());
    } else if (id.empty() && mail.hashes.count(file.sha)) {
      skip(uid, file.sha, id);
      ::unlink(path.c_str());
    } else {
      batch.paths.push_back(path);
      batch.bytes += file.size;
      batch.lines.push_back({key, uidvalidity, uid, file.sha, id});
      mail.hashes.insert(file.sha);
      if (!id.empty()) mail.ids.emplace(id, file.sha);
    }
    if (options.progress) options.progress(n + 1, uids.size());
    if (batch.paths.size() >= options.batch_messages || batch.bytes >= options.batch_bytes ||
        batch.lines.size() >= 4 * options.batch_messages) {
      s = AddBatch(folder, account, work.path(), &batch, summary);
      if (!s.ok()) return s;
    }
  }
  // What was fetched whole goes in when the fetch was cancelled too; after
  // a failure of the server or the connection it is dropped, and the next
  // fetch asks for it again.
  if (s.ok() || s.message() == "Cancelled") {
    Status added = AddBatch(folder, account, work.path(), &batch, summary);
    if (!added.ok()) return added;
  }
  return s;
}

}  // namespace orv::fetch
