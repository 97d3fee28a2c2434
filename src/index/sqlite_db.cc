/*
 * Wraps SQLite connections and statements, and lends out its full-text tokenizer. Db owns the
 * connection; a Stmt is prepared on it, bound, stepped and read, and reports its errors through
 * Db::Failure, which also records whether the database is corrupt. A Stmt keeps a reference to its
 * Db, so the Db object must outlive it. Apart from these, TokenizedWords and HoldsWord share one
 * tokenizer for the whole process, guarded by a mutex.
 */
#include "index/sqlite_db.h"

#include <sqlite3.h>

#include <mutex>
#include <string>
#include <vector>

namespace orv::index {

namespace {

// Long enough for another program's batch to be committed.
constexpr int kBusyTimeoutMs = 30000;

// Extended codes keep the primary code in their low byte: SQLITE_CORRUPT_INDEX, 779, masks to 11,
// SQLITE_CORRUPT.
bool IsCorrupt(int rc) {
  rc &= 0xFF;
  return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

// FTS5 hands out its API by writing through a pointer bound under the exact type name
// "fts5_api_ptr". The result stays null when FTS5 is not built in, since the prepare then fails.
fts5_api* Fts5Of(sqlite3* db) {
  fts5_api* api = nullptr;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, nullptr) == SQLITE_OK) {
    sqlite3_bind_pointer(stmt, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(stmt);
  }
  sqlite3_finalize(stmt);
  return api;
}

}  // namespace

namespace {

// SQLite's unicode61 tokenizer with the word table's options, from a
// database in memory made once; it stays open as long as the program (the
// tokenizer belongs to it).
class Tokenizer {
 public:
  // Any failure leaves tokenizer_ null, which Words reports as false.
  Tokenizer() {
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return;
    void* user = nullptr;
    const char* args[] = {"remove_diacritics", "2"};
    fts5_api* api = Fts5Of(db_);
    if (api == nullptr || api->xFindTokenizer(api, "unicode61", &user, &methods_) != SQLITE_OK ||
        methods_.xCreate(user, args, 2, &tokenizer_) != SQLITE_OK)
      tokenizer_ = nullptr;
  }
  // (Never destroyed: the words may be asked for while the program ends.)

  // False when SQLite offers no tokenizer.
  bool Words(std::string_view text, std::vector<std::string>* words) {
    if (tokenizer_ == nullptr) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    methods_.xTokenize(tokenizer_, words, FTS5_TOKENIZE_DOCUMENT, text.data(),
                       static_cast<int>(text.size()),
                       [](void* into, int, const char* token, int n, int, int) {
                         // The token is not NUL-terminated; its length n must be passed on.
                         static_cast<std::vector<std::string>*>(into)->emplace_back(token, n);
                         return SQLITE_OK;
                       });
    return true;
  }

 private:
  sqlite3* db_ = nullptr;
  fts5_tokenizer methods_{};
  Fts5Tokenizer* tokenizer_ = nullptr;
  std::mutex mutex_;
};

Tokenizer& TheTokenizer() {
  static Tokenizer* tokenizer = new Tokenizer;  // reachable to the end
  return *tokenizer;
}

}  // namespace

std::vector<std::string> TokenizedWords(std::string_view text) {
  std::vector<std::string> words;
  if (!text.empty()) TheTokenizer().Words(text, &words);
  return words;
}

bool HoldsWord(std::string_view text) {
  std::vector<std::string> words;
  // Without a tokenizer any text that is not empty counts as holding a word, whereas
  // TokenizedWords then gives an empty list.
  if (!TheTokenizer().Words(text, &words)) return !text.empty();  // taken as a word
  return !words.empty();
}

Db::~Db() { Close(); }

// sqlite3_close_v2 tolerates statements that are still open: the connection lingers until the last
// one is finalised.
void Db::Close() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

Status Db::Open(const std::string& path, bool create) {
  Close();
  corrupt_ = false;
  // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use one Db
  // at the same time.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still leaves a handle that holds the message, so the text is built
    // before Close releases it.
    Status s = Status::IOError("?Index: cannot open " + path + ": " +
                               (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
    corrupt_ = IsCorrupt(rc);
    Close();
    return s;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  return Status::Ok();
}

void Db::SetBusyTimeout(int milliseconds) {
  if (db_ != nullptr) sqlite3_busy_timeout(db_, milliseconds);
}

// Must run before any other call on the connection, because SQLite keeps only the latest error.
Status Db::Failure(std::string_view doing) {
  int rc = sqlite3_extended_errcode(db_);
  corrupt_ = IsCorrupt(rc);
  std::string text = "?Index: " + std::string(doing) + " failed: " + sqlite3_errmsg(db_);
  return corrupt_ ? Status::Corruption(text) : Status::IOError(text);
}

// True means no transaction is open; a closed Db counts as that too.
bool Db::Autocommit() const { return db_ == nullptr || sqlite3_get_autocommit(db_) != 0; }

Status Db::Exec(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return Failure(sql);
  return Status::Ok();
}

// After a failed prepare, stmt_ is null and Step returns false without touching status_, so the
// error is still there for a caller who checks only after the loop.
Stmt::Stmt(Db& db, const char* sql) : db_(db) {
  if (sqlite3_prepare_v2(db.db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
    status_ = db.Failure(sql);
    stmt_ = nullptr;
  }
}

Stmt::~Stmt() { sqlite3_finalize(stmt_); }

void Stmt::Bind(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }

void Stmt::Bind(int i, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go before Step.
  sqlite3_bind_text64(stmt_, i, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void Stmt::BindBlob(int i, std::string_view bytes) {
  // An empty blob, not NULL, also when there is no buffer.
  if (bytes.empty())
    sqlite3_bind_zeroblob(stmt_, i, 0);
  else
    sqlite3_bind_blob64(stmt_, i, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

// False means either the end of the rows or a failure; only the status tells them apart.
bool Stmt::Step() {
  if (stmt_ == nullptr) return false;
  status_ = Status::Ok();
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) status_ = db_.Failure(sqlite3_sql(stmt_));
  return false;
}

// Steps once and discards any row. The Reset also clears the parameters, so they must be bound
// again before the next Run.
Status Stmt::Run() {
  if (stmt_ == nullptr) return status_;
  Step();
  Status s = status_;
  Reset();
  return s;
}

void Stmt::Reset() {
  // sqlite3_reset alone would keep the old bindings.
  if (stmt_ != nullptr) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
}

// Columns count from 0, though parameters count from 1; a NULL reads as 0.
std::int64_t Stmt::Int(int col) const { return sqlite3_column_int64(stmt_, col); }

double Stmt::Real(int col) const { return sqlite3_column_double(stmt_, col); }

std::string Stmt::Text(int col) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  // The length is asked for after the text, as the conversion to UTF-8 can change it; NULL gives
  // an empty string.
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : "";
}

ConstBytes Stmt::Blob(int col) const {
  // This memory belongs to SQLite and is valid only until the next Step or Reset, or the end of
  // the statement.
  const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, col));
  const auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col));
  return p ? ConstBytes(p, n) : ConstBytes();
}

}  // namespace orv::index
