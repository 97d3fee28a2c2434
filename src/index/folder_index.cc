#include "index/folder_index.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/coding.h"
#include "foundation/version.h"
#include "index/decoded_texts.h"
#include "index/prepared_document.h"
#include "reader/foreign_document.h"
#include "store/file_io.h"
#include "store/folder_format.h"
#include "store/own_additions.h"
#include "base/text_fold.h"
#include "base/unique_fd.h"

namespace orv::index {

namespace {

// Beside the index file: its own stamps and its log's (store/own_additions.h)
// as the last writer of ours left them.
constexpr char kSealSuffix[] = ".seal";

// Bumped whenever the tables or what goes into them change.
constexpr char kSchema[] = "7";
// A batch ends after this many documents at most.
constexpr std::size_t kBatchDocuments = 2000;
// Documents prepared at once, besides the thread that writes them: each
// helper has a reader helper process of its own for mail, PDF and office
// documents.
constexpr unsigned kMaxHelpers = 8;

constexpr char kSchemaSql[] = R"(
CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS docs(
  pos INTEGER PRIMARY KEY,   -- position in the document list
  id INTEGER NOT NULL,       -- document ID
  kind TEXT NOT NULL,
  day INTEGER NOT NULL,      -- yyyymmdd
  size INTEGER NOT NULL,
  sha256 BLOB,               -- of the stored bytes; NULL when kept elsewhere
  whole INTEGER NOT NULL);   -- 0 when the text was cut for the word table
CREATE INDEX IF NOT EXISTS docs_size ON docs(size);
CREATE VIRTUAL TABLE IF NOT EXISTS words USING fts5(
  addressee, sender, subject, name, body,
  content='', tokenize='unicode61 remove_diacritics 2');
-- The substring filter of each piece of a document's text (trigram_bits.h).
CREATE TABLE IF NOT EXISTS pieces(id INTEGER PRIMARY KEY, pos INTEGER NOT NULL, bits BLOB NOT NULL);
)";

std::string ProgramVersion() {
  return std::to_string(kVersionNumberMajor) + "." + std::to_string(kVersionNumberMinor);
}

// What an index must have been made by to be current: the schema, the
// program's version and the readers' (whose text it holds).
std::vector<std::pair<const char*, std::string>> Versions() {
  return {{"schema", kSchema},
          {"program", ProgramVersion()},
          {"reader", std::to_string(kReaderVersion)}};
}

// The state the catalogue's facts were gathered from, as meta keeps it.
std::string MarkOf(const std::string& stamp, std::size_t count, std::uint64_t checksum) {
  return stamp + " " + std::to_string(count) + " " + std::to_string(checksum);
}

// Corruption when the index's schema, program or reader version is not
// this program's.
Status CheckVersions(Db& db, const std::string& file) {
  Stmt q(db, "SELECT value FROM meta WHERE name = ?");
  for (const auto& [name, want] : Versions()) {
    q.Bind(1, name);
    bool row = q.Step();
    if (!q.status().ok()) return Status::Corruption(q.status().message());
    if (!row || q.Text(0) != want)
      return Status::Corruption("?Index: " + file + " is of another version");
    q.Reset();
  }
  return Status::Ok();
}

// The checksum going on from `h` over one entry's kEntrySize bytes (those
// past its fields zero), eight at a time in two lanes: a query checks every
// entry of the list, and a byte at a time one multiplication waited for the
// last (about 400 cycles an entry).
std::uint64_t Mix(std::uint64_t h, const std::uint8_t* entry) {
  constexpr std::uint64_t kP1 = 0x9E3779B97F4A7C15ull, kP2 = 0xC2B2AE3D27D4EB4Full;
  constexpr std::size_t kWords = (kEntryFieldsSize + 7) / 8;
  static_assert(kWords % 2 == 0 && kWords * 8 <= kEntrySize);
  std::uint64_t a = h, b = ~h;
  for (std::size_t i = 0; i < kWords; i += 2) {
    a = (a ^ getll(entry + 8 * i)) * kP1;
    b = (b ^ getll(entry + 8 * i + 8)) * kP2;
    a ^= a >> 29;
    b ^= b >> 31;
  }
  const std::uint64_t m = (a ^ ((b << 23) | (b >> 41))) * kP1;
  return m ^ (m >> 32);
}

// The index entry's fields as they read back from the file: a record just
// appended and the same record loaded later give the same bytes.
void EntryBytes(const DOC& doc, std::uint8_t* out) {
  std::uint8_t entry[kEntrySize] = {};
  EncodeEntry(doc, entry);
  DOC back(Unset{});
  DecodeEntry(entry, &back);
  std::fill(out, out + kEntrySize, 0);
  EncodeEntry(back, out);
}

// A decimal number as the index writes it, nothing else.
bool ReadNumber(const std::string& text, std::uint64_t* out) {
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, *out);
  return !text.empty() && ec == std::errc() && at == end;
}

}  // namespace

struct FolderIndex::Writer {
  explicit Writer(Db& db)
      : doc(db, "INSERT INTO docs(pos, id, kind, day, size, sha256, whole) VALUES(?,?,?,?,?,?,?)"),
        words(db,
              "INSERT INTO words(rowid, addressee, sender, subject, name, body) "
              "VALUES(?,?,?,?,?,?)"),
        piece(db, "INSERT INTO pieces(pos, bits) VALUES(?,?)") {}
  Status ok() const {
    for (const Stmt* s : {&doc, &words, &piece})
      if (!s->ok()) return s->status();
    return Status::Ok();
  }
  Stmt doc, words, piece;
  std::unique_ptr<DecodedTextsWriter> texts;  // opened at the batch's first text
};

std::uint64_t FolderIndex::EntriesChecksum(const DocList& docs, std::size_t from, std::size_t to,
                                           std::uint64_t start) {
  std::uint64_t h = start;
  std::uint8_t bytes[kEntrySize];
  for (std::size_t i = from; i < to; ++i) {
    EntryBytes(docs[i], bytes);
    h = Mix(h, bytes);
  }
  return h;
}

std::uint64_t FolderIndex::LoadedEntriesChecksum(std::span<const DOC> docs,
                                                 std::uint64_t start) {
  std::uint64_t h = start;
  std::uint8_t bytes[kEntrySize] = {};
  for (const DOC& doc : docs) {
    EncodeEntry(doc, bytes);
    h = Mix(h, bytes);
  }
  return h;
}

bool FolderIndex::EntriesMatch(const DocList& docs, std::size_t count, std::uint64_t want) {
  // Either sum equal to the one recorded means the entries are those
  // indexed: each is the sum of entries as they read back, once or twice.
  return count == 0 || LoadedEntriesChecksum(std::span(docs).first(count)) == want ||
         EntriesChecksum(docs, 0, count) == want;
}

Status FolderIndex::Open(const FolderKey& key, std::unique_ptr<FolderIndex>* out) {
  std::unique_ptr<FolderIndex> fi(new FolderIndex);
  fi->key_ = key;
  fi->file_ = IndexFile(key);
  Status s = MakeCacheDirectory();
  if (s.ok()) s = fi->OpenFile(true);
  // Damaged, or another version's: made anew.
  if (!s.ok() && s.code() == Status::Code::kCorruption) s = fi->OpenFresh();
  if (!s.ok()) return s;
  *out = std::move(fi);
  return Status::Ok();
}

FolderIndex::~FolderIndex() {
  if (!db_.is_open()) return;
  db_.Close();
  if (sound_) Seal();  // never over a damage found
}

Status FolderIndex::OpenExisting(const std::string& file, std::unique_ptr<FolderIndex>* out) {
  std::unique_ptr<FolderIndex> fi(new FolderIndex);
  fi->file_ = file;
  Status s = fi->OpenFile(false);
  if (!s.ok()) return s;
  // An unreadable key leaves key_ matching no folder: Covered then trusts
  // nothing of it, and StoredKey tells the caller.
  if (!fi->StoredKey(&fi->key_).ok()) fi->key_ = FolderKey{};
  *out = std::move(fi);
  return Status::Ok();
}

Status FolderIndex::Drop(const FolderKey& key, bool* existed) {
  Status s = RemoveIndexFile(IndexFile(key), existed);
  for (const std::string& file : IndexFiles()) {
    if (!s.ok()) break;
    std::unique_ptr<FolderIndex> other;
    FolderKey stored;
    if (!OpenExisting(file, &other).ok() || !other->StoredKey(&stored).ok() ||
        stored.path != key.path)
      continue;
    other.reset();
    bool was = false;
    s = RemoveIndexFile(file, &was);
    *existed = *existed || was;
  }
  return s;
}

Status FolderIndex::OpenFresh() {
  db_.Close();
  bool existed = false;
  Status s = RemoveIndexFile(file_, &existed);
  if (s.ok()) s = OpenFile(true);
  return s;
}

Status FolderIndex::OpenFile(bool create) {
  bool made = false;
  {
    // Made here, so that it is 0600 from the start (SQLite gives its log
    // and shared memory files the same mode); one there already is taken
    // only when it is the user's own, closed to others, and not a link.
    const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd fd(create ? ::open(file_.c_str(), flags | O_CREAT | O_EXCL, 0600) : -1);
    made = fd.valid();
    if (!fd && (!create || errno == EEXIST)) fd.reset(::open(file_.c_str(), flags));
    if (!fd && errno == ELOOP) return Refused(file_);
    if (!fd)
      return Status::IOError("?Index: cannot " + std::string(create ? "make " : "open ") + file_ +
                             " (" + ErrnoText(errno) + ")");
    if (Status s = CheckIndexFile(fd.get(), file_); !s.ok()) return s;
  }
  // The files as the last writer left them, before SQLite opens them: its
  // first read makes the log file, which the seal, written after the last
  // connection closed and removed it, does not hold.
  const std::string stamps = made ? std::string() : FileStamps();
  Status s = db_.Open(file_, false);
  // Large pages (for a new database) and a large cache: the word table's
  // segments are big blobs, and building writes them in bulk. The log is
  // checkpointed every 64 MiB and kept no larger.
  if (s.ok()) s = db_.Exec("PRAGMA page_size=32768");
  if (s.ok())
    s = db_.Exec(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-65536;"
        "PRAGMA wal_autocheckpoint=2000; PRAGMA journal_size_limit=67108864;");
  // One there already is checked first when it changed since our last write.
  if (s.ok() && !made) s = CheckUnsealed(stamps);
  if (!s.ok() && s.code() == Status::Code::kCorruption) return s;
  // One of this version was made whole (its schema and versions are one
  // transaction): nothing to write, so that a query only reads.
  if (s.ok() && create && (made || !CheckVersions(db_, file_).ok())) s = MakeSchema();
  if (!s.ok()) return db_.corrupt() ? Status::Corruption(s.message()) : s;
  // Another schema, program or reader version: the caller makes it anew.
  return CheckVersions(db_, file_);
}

Status FolderIndex::MakeSchema() {
  Status s = db_.Exec("BEGIN IMMEDIATE");
  if (s.ok()) s = db_.Exec(kSchemaSql);
  if (s.ok()) s = db_.Exec(kDecodedTextsSchemaSql);
  // Segments merged only once sixteen of one size are there: building
  // spends its time adding, not merging; a query still reads few.
  if (s.ok()) s = db_.Exec("INSERT INTO words(words, rank) VALUES('automerge', 16)");
  if (s.ok()) {
    Stmt set(db_, "INSERT OR IGNORE INTO meta(name, value) VALUES(?, ?)");
    for (const auto& [name, value] : Versions()) {
      set.Bind(1, name);
      set.Bind(2, value);
      if (s.ok()) s = set.Run();
    }
  }
  if (s.ok()) s = db_.Exec("COMMIT");
  if (s.ok()) Seal();
  if (s.ok()) return s;
  db_.Exec("ROLLBACK");
  return s;
}

Status FolderIndex::StoredKey(FolderKey* key) {
  Stmt q(db_, "SELECT name, value FROM meta");
  bool readable = true;
  while (q.Step()) {
    const std::string name = q.Text(0), value = q.Text(1);
    if (name == "path") key->path = value;
    if (name == "device") readable = ReadNumber(value, &key->device) && readable;
    if (name == "inode") readable = ReadNumber(value, &key->inode) && readable;
  }
  if (!q.status().ok()) return q.status();
  if (!readable) return Status::Corruption("?Index: " + file_ + " cannot be read");
  return Status::Ok();
}

Status FolderIndex::ReadState(State* state) {
  *state = State{};
  FolderKey stored;
  std::string count, checksum;
  bool readable = true;
  Stmt q(db_, "SELECT name, value FROM meta");
  while (q.Step()) {
    const std::string name = q.Text(0), value = q.Text(1);
    if (name == "path") stored.path = value;
    if (name == "device") readable = ReadNumber(value, &stored.device) && readable;
    if (name == "inode") readable = ReadNumber(value, &stored.inode) && readable;
    if (name == "count") count = value;
    if (name == "checksum") checksum = value;
  }
  if (!q.status().ok()) return q.status();
  // A value that does not read as a number: not trusted, made anew.
  std::uint64_t n = 0, sum = 0;
  if (readable && stored == key_ && ReadNumber(count, &n) && ReadNumber(checksum, &sum)) {
    state->count = static_cast<std::size_t>(n);
    state->checksum = sum;
    state->matches = true;
  }
  return Status::Ok();
}

Status FolderIndex::Reset() {
  Status s = db_.Exec(
      "DELETE FROM docs; DELETE FROM pieces; DELETE FROM texts;"
      "INSERT INTO words(words) VALUES('delete-all');");
  Stmt set(db_, "INSERT OR REPLACE INTO meta(name, value) VALUES(?, ?)");
  const std::pair<const char*, std::string> values[] = {
      {"path", key_.path},
      {"device", std::to_string(key_.device)},
      {"inode", std::to_string(key_.inode)},
      {"count", "0"},
      {"checksum", std::to_string(kChecksumStart)}};
  for (const auto& [name, value] : values) {
    set.Bind(1, name);
    set.Bind(2, value);
    if (s.ok()) s = set.Run();
  }
  return s;
}

std::string FolderIndex::FileStamps() const {
  return FileStamp(file_) + "|" + FileStamp(file_ + "-wal");
}

void FolderIndex::Seal() {
  sound_ = true;
  // Written whole, then renamed over the last: never half of one.
  const std::string seal = file_ + kSealSuffix, fresh = seal + ".new";
  const std::string text = FileStamps();
  if (text == sealed_) return;  // as it is (a query that only read)
  sealed_ = text;
  UniqueFd fd(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd && ::write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
      fd.Close() && ::rename(fresh.c_str(), seal.c_str()) == 0)
    return;
  ::unlink(fresh.c_str());
}

Status FolderIndex::CheckUnsealed(const std::string& stamps) {
  std::string sealed;
  {
    UniqueFd fd(::open((file_ + kSealSuffix).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    char buffer[256];
    const ssize_t n = fd ? ::read(fd.get(), buffer, sizeof buffer) : -1;
    if (n > 0) sealed.assign(buffer, static_cast<std::size_t>(n));
  }
  sealed_ = sealed;
  sound_ = !sealed.empty() && sealed == stamps;
  if (sound_) return Status::Ok();
  // Changed by no writer of ours, or one that did not finish: the
  // database's own check, and its documents against its count.
  const Status damaged = Status::Corruption("?Index: " + file_ + " is damaged");
  {
    Stmt check(db_, "PRAGMA quick_check");
    if (!check.Step() || check.Text(0) != "ok") return damaged;
  }
  Stmt count(db_, "SELECT value FROM meta WHERE name = 'count'");
  std::uint64_t held = 0;
  if (count.Step() && ReadNumber(count.Text(0), &held)) {
    Stmt docs(db_, "SELECT count(*), coalesce(max(pos) + 1, 0) FROM docs");
    Stmt pieces(db_, "SELECT coalesce(max(pos) + 1, 0) FROM pieces");
    Stmt texts(db_, "SELECT coalesce(max(pos) + 1, 0) FROM texts");
    if (!docs.Step() || !pieces.Step() || !texts.Step() ||
        static_cast<std::uint64_t>(docs.Int(0)) != held ||
        static_cast<std::uint64_t>(docs.Int(1)) != held ||
        static_cast<std::uint64_t>(pieces.Int(0)) > held ||
        static_cast<std::uint64_t>(texts.Int(0)) > held)
      return damaged;
  }
  if (!count.status().ok()) return damaged;
  Seal();
  return Status::Ok();
}

std::string FolderIndex::RecordedStamp() {
  Stmt q(db_, "SELECT value FROM meta WHERE name = 'stamp'");
  return q.Step() ? q.Text(0) : std::string();
}

bool FolderIndex::FolderAsRecorded() {
  // A folder that is no file (in memory) has nothing to compare.
  return FollowsByOwnAdditions(key_.device, key_.inode, RecordedStamp(), FileStamp(key_.path));
}

Status FolderIndex::CheckDocuments(const DocList& docs, const ReadFn& read, bool* changed) {
  *changed = false;
  State st;
  Status s = ReadState(&st);
  if (!s.ok() || !st.matches || st.count > docs.size()) return s;  // made anew in any case
  Stmt q(db_, "SELECT pos, size, sha256 FROM docs WHERE pos < ? ORDER BY pos");
  q.Bind(1, static_cast<std::int64_t>(st.count));
  std::vector<std::uint8_t> buffer;
  std::size_t seen = 0;
  while (!*changed && q.Step()) {
    const auto pos = static_cast<std::size_t>(q.Int(0));
    const DOC& doc = docs[std::min(pos, docs.size() - 1)];
    const std::string digest = q.Text(2);
    *changed = pos != seen++ || static_cast<std::uint64_t>(q.Int(1)) != doc.ulByteCount;
    if (*changed || digest.empty()) continue;  // kept elsewhere: no stored bytes
    Sha256 sha;
    buffer.resize(1 << 20);
    for (std::uint64_t at = doc.lpPointer, left = doc.ulByteCount; left > 0 && !*changed;) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
      std::size_t got = 0;
      s = read(at, Bytes(buffer.data(), want), &got);
      if (!s.ok()) return s;
      *changed = got == 0;
      sha.Update(ConstBytes(buffer.data(), got));
      at += got;
      left -= got;
    }
    const Sha256Value value = sha.Finish();
    *changed = *changed || digest != std::string_view(reinterpret_cast<const char*>(value.data()),
                                                      value.size());
  }
  if (!q.status().ok()) return q.status();
  *changed = *changed || seen != st.count;
  return Status::Ok();
}

Status FolderIndex::Covered(const DocList& docs, std::size_t* count) {
  *count = 0;
  if (!FolderAsRecorded()) return Status::Ok();  // may be stale: trusted once checked
  State st;
  Status s = ReadState(&st);
  if (!s.ok()) return s;
  if (st.matches && st.count <= docs.size() && EntriesMatch(docs, st.count, st.checksum))
    *count = st.count;
  return Status::Ok();
}

std::string FolderIndex::StateMark(const DocList& docs) {
  State st;
  if (!ReadState(&st).ok() || !st.matches || st.count != docs.size()) return std::string();
  // This connection's own last commit needs no sum again.
  const bool known = mine_ && mine_->count == st.count && mine_->checksum == st.checksum;
  if (!known && !EntriesMatch(docs, st.count, st.checksum)) return std::string();
  return MarkOf(RecordedStamp(), st.count, st.checksum);
}

bool FolderIndex::Current(const DocList& docs) {
  std::size_t count = 0;
  std::uint64_t checksum = 0;
  return CurrentState(&count, &checksum) && count == docs.size() &&
         EntriesMatch(docs, count, checksum);
}

bool FolderIndex::CurrentState(std::size_t* count, std::uint64_t* checksum) {
  State st;
  if (!FolderAsRecorded() || !ReadState(&st).ok() || !st.matches) return false;
  Stmt q(db_, "SELECT value FROM meta WHERE name = 'facts'");
  if (!q.Step() || q.Text(0) != MarkOf(RecordedStamp(), st.count, st.checksum)) return false;
  *count = st.count;
  *checksum = st.checksum;
  return true;
}

Status FolderIndex::Update(const DocList& docs, const ReadFn& read, const UpdateOptions& options,
                           UpdateReport* report) {
  *report = UpdateReport{};
  // The folder as it is before anything is read: recorded when done.
  stamp_ = FileStamp(key_.path);
  Status s;
  if (!FollowsByOwnAdditions(key_.device, key_.inode, RecordedStamp(), stamp_)) {
    bool changed = false;
    s = CheckDocuments(docs, read, &changed);
    if (!s.ok() && !db_.corrupt()) return s;
    reset_ = changed;
  }
  if (s.ok()) s = UpdateOnce(docs, read, options, report);
  if (s.ok() || !db_.corrupt()) return s;
  // The database was damaged under us: made anew and filled again.
  s = OpenFresh();
  if (!s.ok()) return s;
  mine_.reset();
  *report = UpdateReport{};
  s = UpdateOnce(docs, read, options, report);
  report->rebuilt = true;
  report->why = "the index was damaged";
  return s;
}

Status FolderIndex::UpdateOnce(const DocList& docs, const ReadFn& read,
                               const UpdateOptions& options, UpdateReport* report) {
  bool first = true;
  for (;;) {
    if (options.cancel && options.cancel->load()) return Status::Ok();
    Status s = db_.Exec("BEGIN IMMEDIATE");
    State st;
    if (s.ok()) s = ReadState(&st);
    if (!s.ok()) {
      db_.Exec("ROLLBACK");
      return s;
    }
    const bool known = mine_ && mine_->count == st.count && mine_->checksum == st.checksum;
    const bool valid = st.matches && st.count <= docs.size() &&
                       (known || EntriesMatch(docs, st.count, st.checksum));
    if (!valid || reset_) {
      if (first) {
        report->rebuilt = true;
        report->why = !st.matches              ? "there was none"
                      : st.count > docs.size() ? "the folder has fewer documents than it held"
                      : valid                  ? "documents of the folder changed in place"
                                               : "the folder no longer matches it";
      }
      reset_ = false;
      s = Reset();
      st = State{0, kChecksumStart, true};
    }
    if (first) report->before = st.count;
    first = false;
    std::size_t to = st.count;
    if (s.ok() && st.count < docs.size())
      s = IndexBatch(docs, read, options.batch_bytes, st.count, &to);
    State next{to, EntriesChecksum(docs, st.count, to, st.checksum), true};
    if (s.ok() && to != st.count) {
      Stmt set(db_, "INSERT OR REPLACE INTO meta(name, value) VALUES(?, ?)");
      set.Bind(1, "count");
      set.Bind(2, std::to_string(next.count));
      s = set.Run();
      set.Bind(1, "checksum");
      set.Bind(2, std::to_string(next.checksum));
      if (s.ok()) s = set.Run();
    }
    // Once all is indexed, the folder as it was when this update began.
    if (s.ok() && to == docs.size()) {
      Stmt set(db_, "INSERT OR REPLACE INTO meta(name, value) VALUES('stamp', ?)");
      set.Bind(1, stamp_);
      s = set.Run();
    }
    if (s.ok()) s = db_.Exec("COMMIT");
    if (s.ok()) Seal();
    if (!s.ok()) {
      db_.Exec("ROLLBACK");
      return s;
    }
    mine_ = next;
    report->added += to - st.count;
    if (options.progress) options.progress(to, docs.size());
    if (to == docs.size()) return Status::Ok();
  }
}

Status FolderIndex::IndexBatch(const DocList& docs, const ReadFn& read, std::uint64_t batch_bytes,
                               std::size_t from, std::size_t* to) {
  std::uint64_t bytes = 0;
  std::size_t end = from;
  while (end < docs.size() && end - from < kBatchDocuments && bytes < batch_bytes)
    bytes += docs[end++].ulByteCount;
  *to = from;

  // Helpers prepare the documents in turn while this thread writes them,
  // in list order, as each is ready.
  const std::size_t n = end - from;
  std::vector<PreparedDocument> prepared(n);
  std::vector<Status> results(n);
  std::vector<char> ready(n, 0);
  std::mutex mutex;
  std::condition_variable done;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  auto work = [&] {
    std::unique_ptr<ReaderClient> reader;  // started at the first document that needs it
    for (std::size_t k; !stop && (k = next++) < n;) {
      Status st = PrepareDocument(docs[from + k], read, &reader, &prepared[k]);
      std::lock_guard<std::mutex> lock(mutex);
      results[k] = std::move(st);
      ready[k] = 1;
      done.notify_all();
    }
  };
  const unsigned helpers = static_cast<unsigned>(std::min<std::size_t>(
      n, std::clamp(std::thread::hardware_concurrency(), 1u, kMaxHelpers + 1) - 1));
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < helpers; ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  if (threads.empty()) work();  // prepared here, all of them first

  Writer w(db_);
  Status s = w.ok();
  for (std::size_t k = 0; k < n && s.ok(); ++k) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      done.wait(lock, [&] { return ready[k] != 0; });
      s = results[k];
    }
    if (s.ok()) s = WriteDocument(w, docs[from + k], prepared[k], from + k);
    prepared[k] = PreparedDocument{};  // its memory back at once
    if (s.ok()) *to = from + k + 1;
  }
  stop = true;
  for (std::thread& t : threads) t.join();
  return s;
}

Status FolderIndex::WriteDocument(Writer& w, const DOC& doc, const PreparedDocument& d,
                                  std::size_t pos) {
  const auto at = static_cast<std::int64_t>(pos);
  w.doc.Bind(1, at);
  w.doc.Bind(2, doc.iUDI);
  w.doc.Bind(3, d.kind);
  w.doc.Bind(4, d.day);
  w.doc.Bind(5, static_cast<std::int64_t>(doc.ulByteCount));
  if (d.sha256)
    w.doc.BindBlob(
        6, std::string_view(reinterpret_cast<const char*>(d.sha256->data()), d.sha256->size()));
  w.doc.Bind(7, d.whole ? 1 : 0);
  Status s = w.doc.Run();
  for (const std::vector<std::uint8_t>& bits : d.pieces) {
    w.piece.Bind(1, at);
    w.piece.BindBlob(2, std::string_view(reinterpret_cast<const char*>(bits.data()), bits.size()));
    if (s.ok()) s = w.piece.Run();
  }
  w.words.Bind(1, at);
  for (int k = 0; k < 4; ++k) w.words.Bind(2 + k, d.fields[k]);
  w.words.Bind(6, d.body);
  if (s.ok()) s = w.words.Run();
  if (s.ok() && d.decoded && !w.texts) s = DecodedTextsWriter::Open(db_, file_, &w.texts);
  if (s.ok() && d.decoded) s = w.texts->Add(pos, doc, *d.decoded, d.decoded_reading);
  return s;
}

}  // namespace orv::index
