#include "fetch/fetch_mailbox.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <vector>

#include "base/ascii.h"
#include "base/paths.h"
#include "base/sha256.h"
#include "catalogue/catalogue.h"
#include "intake/add_rules.h"
#include "intake/document_info.h"
#include "intake/mbox_add.h"
#include "store/folder_format.h"
#include "store/stored_hash.h"

namespace orv::fetch {

namespace {

constexpr char kWorkPrefix[] = ".orv-fetch-";
constexpr std::size_t kUniqueChars = 6;  // what mkdtemp puts for XXXXXX
static_assert(kMaxMessageIdBytes == catalogue::kMaxMessageId);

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
  std::string name = doc.cOldFileName.str();
  name.resize(kNameWidth, ' ');
  return EqualsIgnoringAsciiCase(std::string_view(name).substr(8), "EML ");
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

// A document of the folder (or of the batch on its way), as a fetched
// line names it.
struct Named {
  std::uint16_t id = 0;
  Sha256Value sha{};
};

// What the folder holds of mail: the SHA-256 of each stored .EML document,
// the Message-IDs it is known to hold, each with the first document that
// holds it, and what the catalogue's fetched lines say.
struct FolderMail {
  std::map<Sha256Value, Named> hashes;
  std::map<std::string, Named> ids;
  std::vector<catalogue::Fetched> fetched;  // the fetched lines that count
};

Status ReadFolderMail(const Folder& folder, FolderMail* mail) {
  ReadAtFn read = ReaderOf(folder);
  // Every stored .EML document is hashed once, for the comparison by
  // SHA-256 and for the catalogue's check of the lines that name it.
  std::unordered_map<std::uint16_t, Sha256Value> eml;
  for (const DOC& doc : folder.docs()) {
    if ((doc.wDocStatus & kStatusExternal) || !IsEmlName(doc)) continue;
    Sha256Value sha;
    Status s = HashStoredBytes(read, doc, &sha);
    if (!s.ok()) return s;
    eml.emplace(doc.iUDI, sha);
    mail->hashes.emplace(sha, Named{doc.iUDI, sha});
    std::string head =
        ReadStoredRange(read, doc, 0, std::min<std::size_t>(doc.ulByteCount, kHeaderPrefixBytes));
    std::string id = RecordedMessageId(MessageIdOf(head));
    if (!id.empty()) mail->ids.emplace(id, Named{doc.iUDI, sha});
  }
  // Only a mail document holds a fetched message: a line naming another
  // counts for nothing.
  catalogue::ReadOptions options;
  options.fetched = true;
  options.hash = [&eml](const DOC& doc, Sha256Value* value) {
    auto it = eml.find(doc.iUDI);
    if (it == eml.end()) return Status::InvalidArgument("?Not a mail document");
    *value = it->second;
    return Status::Ok();
  };
  const catalogue::Catalogue cat = catalogue::ReadCatalogue(folder.docs(), read, options);
  for (const DOC& doc : folder.docs()) {
    const catalogue::Facts* facts = cat.Find(doc.iUDI);
    if (!facts || facts->fetched.empty()) continue;
    const Named named{doc.iUDI, eml.at(doc.iUDI)};
    for (const catalogue::Fetched& f : facts->fetched) {
      mail->fetched.push_back(f);
      if (!f.message_id.empty()) mail->ids.emplace(f.message_id, named);
    }
  }
  return Status::Ok();
}

// One batch on its way into the folder.
struct Batch {
  std::vector<std::string> paths;      // the message files
  std::vector<catalogue::Line> lines;  // the messages' fetched lines, and the skipped ones'
  std::uint64_t bytes = 0;
};

Status AddBatch(Folder& folder, const std::string& work, Batch* batch, FetchSummary* summary) {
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
  Status s = catalogue::PendingCatalogues(batch->lines, work, &docs);
  std::vector<Status> results;
  if (s.ok()) s = folder.AddDocuments(docs, &results);
  for (std::size_t i = 0; s.ok() && i < results.size(); ++i)
    if (!results[i].ok()) s = results[i];
  for (std::size_t i = batch->paths.size(); i < docs.size(); ++i) ::unlink(docs[i].path.c_str());
  if (!s.ok()) return s;
  summary->added += batch->paths.size();
  for (const std::string& p : batch->paths) ::unlink(p.c_str());
  *batch = {};
  return Status::Ok();
}

}  // namespace

bool LastRecordedAccount(const Folder& folder, MailAccount* account) {
  catalogue::Fetched last;
  return catalogue::LastFetched(folder.docs(), ReaderOf(folder), &last) &&
         ParseMailAccount(last.mailbox, account).ok();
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
  const std::string key = account.RecordKey();
  if (key.size() > catalogue::kMaxMailbox)
    return Status::InvalidArgument("?The address is longer than the folder's catalogue records (" +
                                   std::to_string(catalogue::kMaxMailbox) + " characters)");
  std::uint32_t uidvalidity = 0, exists = 0;
  Status s = session.Examine(&uidvalidity, &exists);
  if (!s.ok()) return s;

  FolderMail mail;
  s = ReadFolderMail(folder, &mail);
  if (!s.ok()) return s;
  bool named = false;
  std::uint32_t highest = 0;
  for (const catalogue::Fetched& r : mail.fetched) {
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
  auto line = [&](const Named& doc, std::uint32_t uid, const std::string& id) {
    return catalogue::Line{doc.id, doc.sha, catalogue::Field::kFetched, false,
                           catalogue::FetchedValue({key, uidvalidity, uid, id})};
  };
  auto skip = [&](std::uint32_t uid, const Named& doc, const std::string& id) {
    batch.lines.push_back(line(doc, uid, id));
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
    auto same = id.empty() ? mail.hashes.find(file.sha) : mail.hashes.end();
    if (known != mail.ids.end()) {
      skip(uid, known->second, id);
      ::unlink(path.c_str());
    } else if (same != mail.hashes.end()) {
      skip(uid, same->second, id);
      ::unlink(path.c_str());
    } else {
      // The ID the message gets in this batch, and the hash of its bytes.
      const Named added{next_id, file.sha};
      batch.paths.push_back(path);
      batch.bytes += file.size;
      batch.lines.push_back(line(added, uid, id));
      mail.hashes.emplace(file.sha, added);
      if (!id.empty()) mail.ids.emplace(id, added);
    }
    if (options.progress) options.progress(n + 1, uids.size());
    if (batch.paths.size() >= options.batch_messages || batch.bytes >= options.batch_bytes ||
        batch.lines.size() >= 4 * options.batch_messages) {
      s = AddBatch(folder, work.path(), &batch, summary);
      if (!s.ok()) return s;
    }
  }
  // What was fetched whole goes in when the fetch was cancelled too; after
  // a failure of the server or the connection it is dropped, and the next
  // fetch asks for it again.
  if (s.ok() || s.message() == "Cancelled") {
    Status added = AddBatch(folder, work.path(), &batch, summary);
    if (!added.ok()) return added;
  }
  return s;
}

}  // namespace orv::fetch
