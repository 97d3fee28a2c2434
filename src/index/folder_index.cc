#include "index/folder_index.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "foundation/version.h"
#include "index/word_text.h"
#include "store/file_io.h"
#include "store/folder_format.h"
#include "store/text_fold.h"

namespace orv::index {

namespace {

// Bumped whenever the tables or what goes into them change.
constexpr char kSchema[] = "1";
// A batch ends after this many documents at most.
constexpr std::size_t kBatchDocuments = 2000;
// Rows of the substring table end at a line feed after this many bytes;
// a longer line is cut with an overlap that any search text fits in.
constexpr std::size_t kPieceBytes = 1u << 20;
constexpr std::size_t kPieceOverlap = 512;  // above 118 characters of 4 bytes
// The first bytes of a document that tell its kind.
constexpr std::size_t kHeadBytes = 512;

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
CREATE TABLE IF NOT EXISTS pieces(id INTEGER PRIMARY KEY, pos INTEGER NOT NULL);
CREATE VIRTUAL TABLE IF NOT EXISTS grams USING fts5(
  body, content='', detail='none', tokenize='trigram case_sensitive 1');
)";

std::string ProgramVersion() {
  return std::to_string(kVersionNumberMajor) + "." + std::to_string(kVersionNumberMinor);
}

std::uint64_t Mix(std::uint64_t h, const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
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

// The last character boundary at or before `at` in UTF-8 `s`.
std::size_t Boundary(const std::string& s, std::size_t at) {
  while (at > 0 && (static_cast<std::uint8_t>(s[at]) & 0xC0) == 0x80) --at;
  return at;
}

}  // namespace

struct FolderIndex::Writer {
  explicit Writer(Db& db)
      : doc(db, "INSERT INTO docs(pos, id, kind, day, size, sha256, whole) VALUES(?,?,?,?,?,?,?)"),
        words(db,
              "INSERT INTO words(rowid, addressee, sender, subject, name, body) "
              "VALUES(?,?,?,?,?,?)"),
        piece(db, "INSERT INTO pieces(pos) VALUES(?)"),
        gram(db, "INSERT INTO grams(rowid, body) VALUES(?,?)") {}
  Status ok() const {
    for (const Stmt* s : {&doc, &words, &piece, &gram})
      if (!s->ok()) return s->status();
    return Status::Ok();
  }
  Stmt doc, words, piece, gram;
};

std::uint64_t FolderIndex::EntriesChecksum(const DocList& docs, std::size_t from, std::size_t to,
                                           std::uint64_t start) {
  std::uint64_t h = start;
  std::uint8_t bytes[kEntrySize];
  for (std::size_t i = from; i < to; ++i) {
    EntryBytes(docs[i], bytes);
    h = Mix(h, bytes, kEntryFieldsSize);
  }
  return h;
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

Status FolderIndex::OpenExisting(const std::string& file, std::unique_ptr<FolderIndex>* out) {
  std::unique_ptr<FolderIndex> fi(new FolderIndex);
  fi->file_ = file;
  Status s = fi->OpenFile(false);
  if (s.ok()) s = fi->StoredKey(&fi->key_);
  if (!s.ok()) return s;
  *out = std::move(fi);
  return Status::Ok();
}

Status FolderIndex::Drop(const FolderKey& key, bool* existed) {
  return RemoveIndexFile(IndexFile(key), existed);
}

Status FolderIndex::OpenFresh() {
  db_.Close();
  bool existed = false;
  Status s = RemoveIndexFile(file_, &existed);
  if (s.ok()) s = OpenFile(true);
  return s;
}

Status FolderIndex::OpenFile(bool create) {
  if (create) {
    // Made here, so that it is 0600 from the start; SQLite gives its log
    // and shared memory files the same mode.
    int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
      return Status::IOError("?Index: cannot make " + file_ + " (" + ErrnoText(errno) + ")");
    ::close(fd);
  }
  Status s = db_.Open(file_, false);
  if (s.ok()) s = db_.Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  if (s.ok() && create) s = MakeSchema();
  if (!s.ok()) return db_.corrupt() ? Status::Corruption(s.message()) : s;
  // Another schema or program version: the caller makes it anew.
  Stmt q(db_, "SELECT value FROM meta WHERE name = ?");
  for (auto [name, want] : {std::pair<const char*, std::string>{"schema", kSchema},
                            std::pair<const char*, std::string>{"program", ProgramVersion()}}) {
    q.Bind(1, name);
    bool row = q.Step();
    if (!q.status().ok()) return Status::Corruption(q.status().message());
    if (!row || q.Text(0) != want)
      return Status::Corruption("?Index: " + file_ + " is of another version");
    q.Reset();
  }
  return Status::Ok();
}

Status FolderIndex::MakeSchema() {
  Status s = db_.Exec("BEGIN IMMEDIATE");
  if (s.ok()) s = db_.Exec(kSchemaSql);
  if (s.ok()) {
    Stmt set(db_, "INSERT OR IGNORE INTO meta(name, value) VALUES(?, ?)");
    for (auto [name, value] : {std::pair<const char*, std::string>{"schema", kSchema},
                               std::pair<const char*, std::string>{"program", ProgramVersion()}}) {
      set.Bind(1, name);
      set.Bind(2, value);
      if (s.ok()) s = set.Run();
    }
  }
  if (s.ok()) return db_.Exec("COMMIT");
  db_.Exec("ROLLBACK");
  return s;
}

Status FolderIndex::StoredKey(FolderKey* key) {
  Stmt q(db_, "SELECT name, value FROM meta");
  while (q.Step()) {
    const std::string name = q.Text(0), value = q.Text(1);
    if (name == "path") key->path = value;
    if (name == "device") key->device = std::stoull(value);
    if (name == "inode") key->inode = std::stoull(value);
  }
  return q.status();
}

Status FolderIndex::ReadState(State* state) {
  *state = State{};
  FolderKey stored;
  std::string count, checksum;
  Stmt q(db_, "SELECT name, value FROM meta");
  while (q.Step()) {
    const std::string name = q.Text(0), value = q.Text(1);
    if (name == "path") stored.path = value;
    if (name == "device") stored.device = std::strtoull(value.c_str(), nullptr, 10);
    if (name == "inode") stored.inode = std::strtoull(value.c_str(), nullptr, 10);
    if (name == "count") count = value;
    if (name == "checksum") checksum = value;
  }
  if (!q.status().ok()) return q.status();
  if (stored == key_ && !count.empty() && !checksum.empty()) {
    state->count = std::strtoull(count.c_str(), nullptr, 10);
    state->checksum = std::strtoull(checksum.c_str(), nullptr, 10);
    state->matches = true;
  }
  return Status::Ok();
}

Status FolderIndex::Reset() {
  Status s = db_.Exec(
      "DELETE FROM docs; DELETE FROM pieces;"
      "INSERT INTO words(words) VALUES('delete-all');"
      "INSERT INTO grams(grams) VALUES('delete-all');");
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

Status FolderIndex::Covered(const DocList& docs, std::size_t* count) {
  *count = 0;
  State st;
  Status s = ReadState(&st);
  if (!s.ok()) return s;
  if (st.matches && st.count <= docs.size() &&
      (st.count == 0 || EntriesChecksum(docs, 0, st.count) == st.checksum))
    *count = st.count;
  return Status::Ok();
}

Status FolderIndex::Update(const DocList& docs, const ReadFn& read, const UpdateOptions& options,
                           UpdateReport* report) {
  *report = UpdateReport{};
  Status s = UpdateOnce(docs, read, options, report);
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
                       (known || EntriesChecksum(docs, 0, st.count) == st.checksum);
    if (!valid) {
      if (first) {
        report->rebuilt = true;
        report->why = !st.matches              ? "there was none"
                      : st.count > docs.size() ? "the folder has fewer documents than it held"
                                               : "the folder no longer matches it";
      }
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
    if (s.ok()) s = db_.Exec("COMMIT");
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
  Writer w(db_);
  Status s = w.ok();
  std::uint64_t bytes = 0;
  std::size_t i = from;
  for (; s.ok() && i < docs.size() && i - from < kBatchDocuments && bytes < batch_bytes; ++i) {
    s = IndexDocument(w, docs[i], i, read);
    bytes += docs[i].ulByteCount;
  }
  *to = i;
  return s;
}

Status FolderIndex::IndexDocument(Writer& w, const DOC& doc, std::size_t pos, const ReadFn& read) {
  const bool external = (doc.wDocStatus & kStatusExternal) != 0;
  std::uint8_t head[kHeadBytes];
  std::size_t head_size = 0;
  if (!external && doc.ulByteCount > 0) {
    std::size_t want = std::min<std::size_t>(kHeadBytes, doc.ulByteCount);
    Status s = read(doc.lpPointer, Bytes(head, want), &head_size);
    if (!s.ok()) return s;
  }

  // The text, read once: hashed as it is read, decoded into the word
  // table's text and the substring table's rows.
  Sha256 sha;
  ReadFn hashing = [&](std::uint64_t offset, Bytes dst, std::size_t* got) {
    Status s = read(offset, dst, got);
    if (s.ok()) sha.Update(ConstBytes(dst.data(), *got));
    return s;
  };
  std::string body, folded;
  bool whole = true;
  Status s;
  auto flush = [&](std::size_t n) {
    w.piece.Bind(1, static_cast<std::int64_t>(pos));
    if (s.ok()) s = w.piece.Run();
    w.gram.Bind(1, sqlite3_last_insert_rowid(db_.handle()));
    w.gram.Bind(2, std::string_view(folded).substr(0, n));
    if (s.ok()) s = w.gram.Run();
  };
  Status read_status = DocumentText(doc, hashing, [&](std::string_view piece) {
    if (body.size() < kMaxWordText)
      AppendWordText(piece, &body);
    else
      whole = false;
    AppendFoldedText(piece, &folded);
    while (s.ok() && folded.size() >= kPieceBytes) {
      std::size_t lf = folded.rfind('\n', kPieceBytes);
      if (lf != std::string::npos && lf > 0) {
        flush(lf);
        folded.erase(0, lf + 1);
      } else {  // one long line: cut, and begin the next row a little before the cut
        std::size_t cut = Boundary(folded, kPieceBytes);
        flush(cut);
        folded.erase(0, Boundary(folded, cut - kPieceOverlap));
      }
    }
  });
  if (!read_status.ok()) return read_status;
  if (s.ok() && !folded.empty()) flush(folded.size());
  if (!s.ok()) return s;
  if (body.size() > kMaxWordText) {
    body.resize(Boundary(body, kMaxWordText));
    whole = false;
  }

  const int day =
      (1900 + (doc.iYear & 0xFF)) * 10000 + (doc.iMonth & 0xFF) * 100 + (doc.iDay & 0xFF);
  w.doc.Bind(1, static_cast<std::int64_t>(pos));
  w.doc.Bind(2, doc.iUDI);
  w.doc.Bind(3, DocumentKind(doc, ConstBytes(head, head_size)));
  w.doc.Bind(4, day);
  w.doc.Bind(5, static_cast<std::int64_t>(doc.ulByteCount));
  if (!external) {
    Digest d = sha.Final();
    w.doc.BindBlob(6, std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
  }
  w.doc.Bind(7, whole ? 1 : 0);
  s = w.doc.Run();

  std::string fields[4];
  const std::string_view raw[4] = {doc.zsTo, doc.zsFrom, doc.zsSubject, doc.cOldFileName};
  for (int k = 0; k < 4; ++k) AppendWordText(DecodedText(raw[k]), &fields[k]);
  w.words.Bind(1, static_cast<std::int64_t>(pos));
  for (int k = 0; k < 4; ++k) w.words.Bind(2 + k, fields[k]);
  w.words.Bind(6, body);
  if (s.ok()) s = w.words.Run();
  return s;
}

}  // namespace orv::index
