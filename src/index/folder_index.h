// The index beside one folder: an SQLite database of every document's
// fields, kind, date, size, SHA-256 and text, for queries, for Find's
// passing over documents that cannot match, and for naming duplicates;
// beside it the text the reader decoded of each document it reads, which
// Find scans in place of reading the document again (decoded_texts.h).
//
// It is derived data: built from the folder alone, never the record.
// Documents are kept by their list position (0 = the first added). A
// folder only grows, so the index holds the first `count` documents of the
// list and is extended past them; it is valid for a list only while those
// first `count` entries are the ones it was built from, which is checked
// by a checksum of the entries as they read back from the file (cheap:
// no document is read). A database of another schema, program or reader
// version (foreign_document.h), of another folder, damaged, or missing is
// made anew.
//
// A folder is only appended to, but a file may be replaced in place or a
// document's bytes overwritten, the entries alike: the index records the
// folder file's size, modification and change times (to the nanosecond)
// after each update; when they differ (other than by this process's own
// additions, which cost no check), Update compares each indexed
// document's size and SHA-256 with the stored bytes (reading them all) and
// makes the index anew when one differs, and Covered trusts none of it
// until then.
//
// A query of an index that is current (Current: the folder as recorded,
// the list the one it holds, the catalogue's facts gathered from that
// state) writes nothing: no update, no schema, no seal again.
//
// The index file itself is checked when it changed otherwise than by a
// writer of ours that finished: each of our writes ends by recording the
// size and times of the database and its log beside it (".seal"), and so
// does closing it (the last connection moves the log into the database); when
// they differ at opening, SQLite's quick_check and the documents against
// the count recorded must agree, or the index is damaged and made anew.
// The check reads the whole database once (about as long as reading the
// file); it never runs on an index as its writer left it.
//
// Safety: every batch of documents is one SQLite transaction that also
// moves `count` and the checksum, so a killed update leaves the index as
// it was after its last whole batch. Several programs may update one
// index at once: each batch starts by reading what the others committed
// (write-ahead log, busy timeout), and goes on from there.
//
// Memory is bounded: documents are read in 1 MiB blocks, batches end
// after 16 MiB of text, and a document's text enters the word table up to
// kMaxWordText bytes (the substring filter takes all of it, in pieces of
// about 1 MiB cut at line feeds). The documents of a batch are prepared
// by a few threads at once while the caller's thread writes them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "index/document_text.h"
#include "index/index_location.h"
#include "index/prepared_document.h"
#include "index/sqlite_db.h"
#include "store/doc.h"
#include "base/sha256.h"
#include "base/status.h"

namespace orv::index {

struct UpdateReport {
  std::size_t before = 0;  // documents the index held and kept
  std::size_t added = 0;   // documents indexed now
  bool rebuilt = false;    // it did not match and was made anew
  std::string why;         // why it was made anew
};

struct UpdateOptions {
  // Told after each batch: documents indexed so far, of `total`.
  std::function<void(std::size_t done, std::size_t total)> progress;
  // Set from another thread to stop after the batch in progress.
  const std::atomic<bool>* cancel = nullptr;
  // A batch ends after this many bytes of stored text (or 2,000 documents).
  std::uint64_t batch_bytes = 16u << 20;
};

class FolderIndex {
 public:
  // Opens the index of the folder `key`, making it when there is none and
  // making it anew when it is damaged or of another version.
  static Status Open(const FolderKey& key, std::unique_ptr<FolderIndex>* out);
  // Opens it only when it exists (queries across folders).
  static Status OpenExisting(const std::string& file, std::unique_ptr<FolderIndex>* out);
  // Removes the index of `key`, and every other index made for a folder
  // at its path (one replaced since); *existed tells whether there was one.
  static Status Drop(const FolderKey& key, bool* existed);

  // Brings the index up to date with `docs`, whose stored bytes `read`
  // gives.
  Status Update(const DocList& docs, const ReadFn& read, const UpdateOptions& options,
                UpdateReport* report);

  // How many leading documents of `docs` the index holds exactly: 0 when
  // it holds none, does not match the list, or the folder file changed
  // since the index recorded it (its documents may have changed in place;
  // Update checks them).
  Status Covered(const DocList& docs, std::size_t* count);

  // Whether the index holds exactly `docs` (no more, no fewer), the folder
  // file is as it recorded (FolderAsRecorded), and the catalogue's facts
  // (catalogue_facts.h) were gathered from that same state: nothing to
  // update, so that a query only reads.
  bool Current(const DocList& docs);
  // The same asked before the list is read: whether the index is current
  // for the list it recorded, of *count entries whose checksum is
  // *checksum (set when true), should the folder's list be that.
  bool CurrentState(std::size_t* count, std::uint64_t* checksum);

  // What the catalogue's facts of `docs` are gathered from, for Current:
  // the folder's stamp, the count and the checksum the index recorded,
  // when they are those of `docs`; empty when not.
  std::string StateMark(const DocList& docs);

  // Whether the folder file's size, modification and change times are
  // those the index recorded after its last update, or follow from them
  // by this process's own additions (store/own_additions.h).
  bool FolderAsRecorded();

  // The folder it was made for, as its database says.
  Status StoredKey(FolderKey* key);

  // Closing may write (the last connection checkpoints the log): sealed
  // after.
  ~FolderIndex();

  Db& db() { return db_; }
  const std::string& file() const { return file_; }

  // The checksum of the entries of docs[from..to), going on from the
  // checksum of the entries before them.
  static std::uint64_t EntriesChecksum(const DocList& docs, std::size_t from, std::size_t to,
                                       std::uint64_t start = kChecksumStart);
  static constexpr std::uint64_t kChecksumStart = 14695981039346656037ull;
  // EntriesChecksum of `docs`, going on from `start`, for entries as loaded
  // from the file (DecodeEntry), which read back as they are: each is
  // encoded once, instead of encoded, read back and encoded again. (For an
  // entry that did not read back as it is, the sum would differ: never a
  // list taken for another.)
  static std::uint64_t LoadedEntriesChecksum(std::span<const DOC> docs,
                                             std::uint64_t start = kChecksumStart);

 private:
  FolderIndex() = default;
  Status OpenFile(bool create);
  Status OpenFresh();
  Status MakeSchema();
  Status Reset();
  struct State {
    std::size_t count = 0;
    std::uint64_t checksum = kChecksumStart;
    bool matches = false;  // of this key, schema and program
  };
  Status ReadState(State* state);
  // Whether the first `count` entries of `docs` have the checksum `want`,
  // as loaded entries first, then by the plain checksum (an entry this
  // process added may not read back as it is).
  static bool EntriesMatch(const DocList& docs, std::size_t count, std::uint64_t want);
  struct Writer;  // the statements of one batch
  Status IndexBatch(const DocList& docs, const ReadFn& read, std::uint64_t batch_bytes,
                    std::size_t from, std::size_t* to);
  Status WriteDocument(Writer& w, const DOC& doc, const PreparedDocument& prepared,
                       std::size_t pos);
  Status UpdateOnce(const DocList& docs, const ReadFn& read, const UpdateOptions& options,
                    UpdateReport* report);
  std::string RecordedStamp();
  std::string FileStamps() const;
  void Seal();
  // `stamps`: FileStamps() as they were before the database was opened.
  Status CheckUnsealed(const std::string& stamps);
  Status CheckDocuments(const DocList& docs, const ReadFn& read, bool* changed);

  FolderKey key_;
  std::string file_;
  Db db_;
  // What this connection committed last: another program's commit since
  // shows as a different state, which is then checked again.
  std::optional<State> mine_;
  // Set when the documents were found changed: the next update starts anew.
  bool reset_ = false;
  // Found sound, or written by this connection: sealed again on closing.
  bool sound_ = false;
  // What the seal holds, as read at opening or last written: not written
  // again the same.
  std::string sealed_;
  std::string stamp_;  // the folder file's, as the update in progress began
};

}  // namespace orv::index
