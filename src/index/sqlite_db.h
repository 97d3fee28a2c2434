// A thin layer over SQLite for the index: a connection and prepared
// statements that report failures as Status values.
//
// Every failure names what was being done and carries SQLite's own text;
// `corrupt()` tells a damaged database (or a file that is not one) from
// other failures, so the index can be rebuilt instead of trusted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/coding.h"
#include "base/status.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orv::index {

// Whether the word table's tokenizer finds a word in valid UTF-8 `text`
// (a text of symbols or punctuation only holds none).
bool HoldsWord(std::string_view text);

// The words that tokenizer takes out of valid UTF-8 `text`, as the word
// table holds them (case and Latin accents folded).
std::vector<std::string> TokenizedWords(std::string_view text);

class Db {
 public:
  Db() = default;
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Opens (creating when `create`) the database file at `path` with a
  // busy timeout, so that several programs may take turns writing.
  Status Open(const std::string& path, bool create);
  // How long a statement waits for another connection's lock before it
  // fails as busy; a window's thread asks for a short one.
  void SetBusyTimeout(int milliseconds);
  void Close();
  bool is_open() const { return db_ != nullptr; }

  // Runs SQL that returns no rows (one or more statements).
  Status Exec(const char* sql);
  sqlite3* handle() const { return db_; }
  // Whether no transaction is open (each statement is its own).
  bool Autocommit() const;
  // Whether the last failure was a damaged database file.
  bool corrupt() const { return corrupt_; }

  // A failure of the last call on this connection, as a Status.
  Status Failure(std::string_view doing);

 private:
  sqlite3* db_ = nullptr;
  bool corrupt_ = false;
  friend class Stmt;
};

class Stmt {
 public:
  Stmt(Db& db, const char* sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  // Whether preparing succeeded; status() tells why not.
  bool ok() const { return stmt_ != nullptr; }
  const Status& status() const { return status_; }

  // Parameters are numbered from 1.
  void Bind(int i, std::int64_t v);
  void Bind(int i, std::string_view text);
  void BindBlob(int i, std::string_view bytes);
  // Steps once: true with a row, false at the end; a failure sets status().
  bool Step();
  // Runs a statement that returns no row; ok or the failure.
  Status Run();
  void Reset();

  std::int64_t Int(int col) const;
  double Real(int col) const;
  std::string Text(int col) const;
  // The bytes of a blob, valid until the next step.
  ConstBytes Blob(int col) const;

 private:
  Db& db_;
  sqlite3_stmt* stmt_ = nullptr;
  Status status_;
};

}  // namespace orv::index
