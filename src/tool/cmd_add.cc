// orvtool add: adds documents to a folder, their fields read out of each
// document unless given.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/paths.h"
#include "base/cores.h"
#include "base/regular_file.h"
#include "base/sha256.h"
#include "base/unique_fd.h"
#include "catalogue/catalogue.h"
#include "foundation/trash.h"
#include "index/catalogue_facts.h"
#include "index/duplicates.h"
#include "index/folder_index.h"
#include "index/index_location.h"
#include "intake/add_rules.h"
#include "intake/date_text.h"
#include "intake/document_info.h"
#include "intake/mbox_add.h"
#include "reader/kinds.h"
#include "retrieval/extract.h"
#include "store/folder.h"
#include "store/read_at.h"
#include "tool/args.h"
#include "tool/commands.h"
#include "tool/relayed.h"
#include "volumes/volume.h"

namespace orv::tool {

namespace {

// The pending document for one file: fields and date given on the command
// line, the rest read out of the file as the details form would.
// A --date that is not a real date fails before anything is added.
PendingDocument Pending(const std::string& path, const DocumentInfo& info, const ParsedArgs& a) {
  auto given = [&](const char* name) -> const std::string* {
    auto it = a.values.find(name);
    return it == a.values.end() ? nullptr : &it->second;
  };
  PendingDocument doc;
  doc.path = path;
  doc.to = FormField(given("to") ? *given("to") : info.to, kToWidth);
  doc.from = FormField(given("from") ? *given("from") : info.from, kFromWidth);
  doc.subject = FormField(given("subject") ? *given("subject") : info.subject, kSubjectWidth);
  if (given("date"))
    ParseDateText(*given("date"), &doc.day);  // checked by Add
  else if (info.dated)
    doc.day = info.own_date;
  else
    FileDate(path, &doc.day);  // a file without a date fails when it is added
  doc.external = a.flags.count("external") > 0;
  doc.delete_source = a.flags.count("delete") > 0 && !doc.external;
  return doc;
}

// One catalogue for what the batch lost (catalogue.h): whole names, and
// whole fields that the entries cut. results[i] tells whether batch[i] is
// in; those that are hold the documents from `before` on, in order.
Status CatalogueOfAddition(Folder& folder, const std::vector<PendingDocument>& batch,
                           const std::vector<Status>& results, std::size_t before,
                           const std::vector<DocumentInfo>& infos, const ParsedArgs& a) {
  auto whole = [&](const char* name, const std::string& read) {
    auto it = a.values.find(name);
    return it == a.values.end() ? read : it->second;
  };
  std::vector<catalogue::Line> lines;
  std::size_t next = before;
  for (std::size_t i = 0; i < results.size() && next < folder.docs().size(); ++i) {
    if (!results[i].ok()) continue;
    Status s = catalogue::LostLines(folder.docs()[next++], batch[i],
                                    whole("to", infos[i].WholeTo()),
                                    whole("from", infos[i].WholeFrom()),
                                    whole("subject", infos[i].WholeSubject()), ReaderOf(folder),
                                    &lines);
    if (!s.ok()) return s;
  }
  return catalogue::WriteCatalogue(folder, lines);
}

// One line for each failure, naming its file ("FILE: message") unless the
// message names it already. A message that many files share (a full
// folder refuses every one after it) is one line, "FILE and N more:
// message", in the order the failures first came.
std::string FailureLines(const std::vector<std::string>& files, const std::vector<Status>& results) {
  std::vector<std::pair<std::string, std::size_t>> firsts;  // message, first file's index
  std::map<std::string, std::size_t> count;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (results[i].ok() || results[i].code() == Status::Code::kAlreadyExists) continue;
    if (count[results[i].message()]++ == 0) firsts.emplace_back(results[i].message(), i);
  }
  std::string out;
  for (const auto& [message, first] : firsts) {
    const std::size_t more = count[message] - 1;
    if (more == 0 && message.find(files[first]) != std::string::npos) {
      out += message + "\n";
      continue;
    }
    out += files[first];
    if (more > 0) out += " and " + std::to_string(more) + " more";
    out += ": " + message + "\n";
  }
  return out;
}

bool FileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::optional<Sha256Value> FileDigest(const std::string& path) {
  UniqueFd fd;
  Sha256Value value{};
  if (!OpenRegularFile(path, O_RDONLY, &fd).ok() || !HashRestOfFile(fd.get(), &value))
    return std::nullopt;
  return value;
}

// The files of this call kept so far, for comparing each later one with
// them: those of one size by their digests (Digests, taken before).
class CallFiles {
 public:
  explicit CallFiles(const std::vector<std::optional<Sha256Value>>& digests)
      : digests_(digests) {}

  // The path of the first kept file whose bytes equal those of file `i`
  // (of `size` bytes), if any.
  const std::string* SameAsEarlier(std::size_t i, std::uint64_t size) const {
    if (!digests_[i]) return nullptr;
    auto same = first_kept_.find({size, *digests_[i]});
    return same == first_kept_.end() ? nullptr : &same->second;
  }
  void Keep(std::size_t i, const std::string& path, std::uint64_t size) {
    if (digests_[i]) first_kept_.try_emplace({size, *digests_[i]}, path);
  }

 private:
  const std::vector<std::optional<Sha256Value>>& digests_;
  std::map<std::pair<std::uint64_t, Sha256Value>, std::string> first_kept_;
};

// Runs work(i) for each i below n, by several threads when n is large:
// looking at many files waits on the file system, not on the processor.
void ForEachFile(std::size_t n, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    for (std::size_t i; (i = next++) < n;) work(i);
  };
  constexpr std::size_t kFilesPerThread = 256;
  const std::size_t threads = std::min<std::size_t>(
      {8, UsableCores(), 1 + n / kFilesPerThread});
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(run);
    } catch (const std::system_error&) {
      break;  // fewer threads, the same work
    }
  }
  run();
  for (std::thread& t : helpers) t.join();
}

// The digest of each file whose size another file of the call shares (the
// only ones compared).
std::vector<std::optional<Sha256Value>> Digests(const std::vector<std::string>& paths,
                                                const std::vector<std::uint64_t>& sizes,
                                                const std::vector<bool>& regular) {
  std::unordered_map<std::uint64_t, int> of_size;
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (regular[i]) ++of_size[sizes[i]];
  std::vector<std::size_t> wanted;
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (regular[i] && of_size[sizes[i]] > 1) wanted.push_back(i);
  std::vector<std::optional<Sha256Value>> digests(paths.size());
  ForEachFile(wanted.size(), [&](std::size_t k) { digests[wanted[k]] = FileDigest(paths[wanted[k]]); });
  return digests;
}

// Says which of the fields given on the command line are longer than the
// folder keeps, and what is kept of them.
void NoteCutFields(const ParsedArgs& a) {
  const std::pair<const char*, std::size_t> fields[] = {
      {"to", kToWidth}, {"from", kFromWidth}, {"subject", kSubjectWidth}};
  for (auto [name, width] : fields) {
    auto it = a.values.find(name);
    if (it == a.values.end()) continue;
    const std::string kept = FormField(it->second, width);
    if (kept != it->second)
      std::cerr << "Note: --" << name << " is longer than the field's " << width - 1
                << " bytes; kept \"" << kept << "\"\n";
  }
}

// The folder's index when it has one (orvtool add never makes one).
std::unique_ptr<index::FolderIndex> ExistingIndex(const Folder& folder) {
  index::FolderKey key;
  std::unique_ptr<index::FolderIndex> found;
  if (index::KeyOf(folder.path(), &key).ok() && FileExists(index::IndexFile(key)))
    index::FolderIndex::Open(key, &found);
  return found;
}

// Warns of each file whose bytes are already among `docs` of the folder
// (one line on standard error); false when it is to be left out.
bool CheckDuplicate(const Folder& folder, const DocList& docs, index::FolderIndex* idx,
                    std::size_t covered, const std::string& path, bool skip) {
  std::optional<std::size_t> found;
  Status s = index::FindDuplicate(docs, ReaderOf(folder), path, idx, covered, &found);
  if (!s.ok()) {
    std::cerr << path << ": " << s.message() << '\n';
    return true;
  }
  if (!found) return true;
  const DOC& doc = docs[*found];
  std::cerr << path << ": " << index::AlreadyInFolderText(doc.iUDI, DisplayName(doc.cOldFileName))
            << (skip ? " - not added" : "") << '\n';
  return !skip;
}

// The files to add: each given file, or with --split an mbox's messages
// (their files live as long as `splits`); with --split a file that is no
// mbox is refused.
struct SplitMbox {
  std::string path;
  std::size_t first = 0, count = 0;  // its messages' places in the batch
  std::unique_ptr<MboxMessages> messages;
};

Status CollectFiles(Folder& folder, const ParsedArgs& a, std::vector<std::string>* paths,
                    std::vector<SplitMbox>* splits) {
  bool split = a.flags.count("split") > 0;
  for (std::size_t i = 1; i < a.positional.size(); ++i) {
    const std::string& file = a.positional[i];
    struct stat st;
    if (!split || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      // what cannot be read is named when it is added
      paths->push_back(file);
      continue;
    }
    if (KindOfFile(file) != Kind::kMbox) return Status::InvalidArgument("?Not an mbox - " + file);
    SplitMbox m{file, paths->size(), 0, std::make_unique<MboxMessages>()};
    Status s = SplitMboxForAdd(
        folder, static_cast<std::uint16_t>(std::min<std::size_t>(paths->size(), kMaxDocumentId)),
        file, nullptr, m.messages.get());
    if (!s.ok()) return s;
    m.count = m.messages->paths().size();
    paths->insert(paths->end(), m.messages->paths().begin(), m.messages->paths().end());
    splits->push_back(std::move(m));
  }
  return Status::Ok();
}

// Adds every file in one durable batch; a file that cannot be added is
// reported and the others go in. With --delete an mbox that was split is
// deleted only when every one of its messages went in. A file already in
// the folder is named and added all the same, unless --skip-duplicates. A
// folder with an index has it extended.
int Add(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {"to", "from", "subject", "date"},
                           {"external", "delete", "split", "skip-duplicates"});
  if (!a.error.empty() || a.positional.size() < 2) return UsageError(kAddUsage, a.error);
  auto date = a.values.find("date");
  if (date != a.values.end()) {
    orv::date day;
    Status checked = ParseDateText(date->second, &day);
    if (!checked.ok()) return Fail(checked.message());
  }
  std::unique_ptr<Folder> folder;
  // Kinds, fields, duplicates and the split are read with no lock held;
  // the folder is locked only while the batch is written.
  Status s = Folder::Open(a.positional[0], &folder,
                          {.access = FolderAccess::kAdd, .volumes = GetVolume});
  if (!s.ok()) return Fail(s.message());
  NoteCutFields(a);
  // What a killed split left beside the folder.
  RemoveStaleSplits(DirectoryOf(folder->path()));

  std::vector<std::string> paths;
  std::vector<SplitMbox> splits;
  s = CollectFiles(*folder, a, &paths, &splits);
  if (!s.ok()) return Fail(s.message());
  // The files already in the folder are named; with --skip-duplicates they
  // are left out. kept[i] is where file i went in the batch.
  std::unique_ptr<index::FolderIndex> idx = ExistingIndex(*folder);
  std::size_t covered = 0;
  if (idx && !idx->Covered(folder->docs(), &covered).ok()) covered = 0;
  const bool skip = a.has("skip-duplicates");
  const bool all_given = a.values.count("to") && a.values.count("from") &&
                         a.values.count("subject") && a.values.count("date");
  // Without --skip-duplicates every file is kept: their kinds and fields
  // are read while the duplicates are looked for.
  std::future<std::vector<DocumentInfo>> read_early;
  if (!skip && !all_given) {
    try {
      read_early = std::async(std::launch::async, [&paths] { return GetDocumentInfos(paths); });
    } catch (const std::system_error&) {
      // no thread: read below, after the check
    }
  }
  constexpr std::size_t kLeftOut = static_cast<std::size_t>(-1);
  std::vector<std::size_t> kept(paths.size(), kLeftOut);
  std::vector<std::string> files;
  const bool external = a.has("external");
  // Each file is looked at once here; only a size that a document of the
  // folder has, or another file of the call, asks for its bytes.
  std::vector<std::uint64_t> sizes(paths.size());
  std::vector<bool> regular(paths.size());
  std::unordered_set<std::uint64_t> folder_sizes;
  if (!external) {
    std::vector<char> is_regular(paths.size());  // written by several threads
    ForEachFile(paths.size(), [&](std::size_t i) {
      struct stat st;
      is_regular[i] = ::stat(paths[i].c_str(), &st) == 0 && S_ISREG(st.st_mode);
      sizes[i] = is_regular[i] ? static_cast<std::uint64_t>(st.st_size) : 0;
    });
    regular.assign(is_regular.begin(), is_regular.end());
    for (const DOC& doc : folder->docs()) folder_sizes.insert(doc.ulByteCount);
  }
  const std::vector<std::optional<Sha256Value>> digests =
      external ? std::vector<std::optional<Sha256Value>>() : Digests(paths, sizes, regular);
  CallFiles earlier(digests);  // the files of this call kept so far
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!external) {
      // A file that is none, or whose size no document has, is no duplicate.
      if (regular[i] && folder_sizes.count(sizes[i]) &&
          !CheckDuplicate(*folder, folder->docs(), idx.get(), covered, paths[i], skip))
        continue;
      if (regular[i]) {
        if (const std::string* same = earlier.SameAsEarlier(i, sizes[i])) {
          std::cerr << paths[i] << ": Already in this call as " << *same
                    << (skip ? " - not added" : "") << '\n';
          if (skip) continue;
        }
        earlier.Keep(i, paths[i], sizes[i]);
      }
    }
    kept[i] = files.size();
    files.push_back(paths[i]);
  }
  std::vector<DocumentInfo> infos = all_given            ? std::vector<DocumentInfo>(files.size())
                                    : read_early.valid() ? read_early.get()
                                                         : GetDocumentInfos(files);
  std::vector<PendingDocument> batch;
  for (std::size_t i = 0; i < files.size(); ++i) batch.push_back(Pending(files[i], infos[i], a));
  for (const SplitMbox& m : splits)
    for (std::size_t i = m.first; i < m.first + m.count; ++i)
      if (kept[i] != kLeftOut) batch[kept[i]].delete_source = false;
  // The files to delete go to the Trash once the batch is durable.
  std::vector<PendingDocument> added = batch;
  for (PendingDocument& doc : added) doc.delete_source = false;
  std::size_t before = folder->docs().size();
  std::vector<Status> results;
  // Under the lock: what another program added meanwhile is held against
  // the batch as the folder's documents were above.
  auto still_to_add = [&](const PendingDocument& doc, std::size_t since) {
    if (doc.external) return true;
    const DocList meanwhile(folder->docs().begin() + static_cast<std::ptrdiff_t>(since),
                            folder->docs().end());
    return CheckDuplicate(*folder, meanwhile, nullptr, 0, doc.path, skip);
  };
  s = batch.empty() ? Status::Ok() : folder->AddDocuments(added, &results, still_to_add);
  const std::size_t added_end = folder->docs().size();
  // The batch's documents are the last ones: those of another program
  // that added meanwhile come in front of them.
  std::size_t ours = 0;
  for (const Status& r : results) ours += r.ok();
  before = added_end - std::min(ours, added_end - before);
  if (Status c = CatalogueOfAddition(*folder, batch, results, before, infos, a); !c.ok())
    std::cerr << c.message() << '\n';
  if (idx && folder->docs().size() > before) {
    index::UpdateReport report;
    Status u = idx->Update(folder->docs(), ReaderOf(*folder), {}, &report);
    if (u.ok()) u = index::StoreCatalogueFacts(*idx, folder->docs(), ReaderOf(*folder));
    if (!u.ok()) std::cerr << u.message() << '\n';
  }
  std::string out;
  for (std::size_t i = before; i < added_end; ++i)
    out += "added " + std::to_string(folder->docs()[i].iUDI) + "\n";
  std::cout << out << std::flush;
  std::cerr << FailureLines(files, results);
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (!results[i].ok()) continue;
    if (std::string text = ReadFailureText(files[i], infos[i]); !text.empty())
      std::cerr << text << '\n';
    if (std::string text = DateNoteText(files[i], infos[i]); !text.empty())
      std::cerr << text << '\n';
  }
  std::vector<std::string> trash;
  for (std::size_t i = 0; i < results.size(); ++i)
    if (results[i].ok() && batch[i].delete_source) trash.push_back(batch[i].path);
  for (const SplitMbox& m : splits) {
    bool all_in = s.ok();
    for (std::size_t i = m.first; all_in && i < m.first + m.count; ++i)
      all_in = kept[i] != kLeftOut && kept[i] < results.size() && results[kept[i]].ok();
    if (all_in && a.flags.count("delete") && !a.flags.count("external")) trash.push_back(m.path);
  }
  for (const std::string& line : TrashAddedFiles(trash)) std::cerr << line << '\n';
  return s.ok() ? kExitDone : kExitFailed;
}

OrvtoolCommand add_command({"add", kAddUsage, Add});

}  // namespace

}  // namespace orv::tool
