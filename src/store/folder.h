// The open folder: one folder file, locked, with its document list.
//
// A Folder is made by Create (a new, empty folder) or Open (an existing
// file). While it lives it holds the file open and locked as its access
// says (folder_lock.h), so that no two programs append at once and no
// reader sees half an addition; destroying it closes the folder. At most
// one is open in the program: the shell keeps it in a std::unique_ptr, and
// "a folder is open" means that pointer is set.
//
// The file is untrusted: opening checks every block pointer and every
// document's bytes against the file's size, the block chain may not loop,
// the index size must be sane, and no two regions of the file (the
// header, the blocks, the documents: regions.h) may overlap. A file that
// fails is refused with a message and never written to (one whose only
// damage is documents hidden behind a free entry is listed as a reader sees
// it, and never written to); nothing is looped
// on or read whole into memory. Running out of memory while loading or
// adding is reported ("?Global Allocate Failed", "AddDocument; Memory
// Allocation Failed.") and leaves the file as it was.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/coding.h"
#include "store/doc.h"
#include "store/file_io.h"
#include "store/folder_format.h"
#include "store/folder_lock.h"
#include "store/regions.h"
#include "base/status.h"
#include "store/volume_record.h"

namespace orv {

// A document to add, as the details form or orvtool leaves it.
struct PendingDocument {
  std::string path;  // the document file; its last component gives the stored name
  std::string to;    // texts as they are to be stored; longer ones are cut
  std::string from;  //   to the field widths 20, 20 and 40 bytes
  std::string subject;
  date day;
  bool external = false;       // keep the bytes on their volume (settings bit 0x2000)
  bool delete_source = false;  // delete the file once it is in (bit 0x0080); not with external
  // The program's own documents only: the stored name as it is, in place
  // of StoredName of the path's last component.
  std::string stored_name;
};

// Who opens a folder, which decides how it is opened and locked.
enum class FolderAccess {
  // A program that holds the folder for itself while it is open: read-write,
  // the access and the presence lock exclusive for as long as the folder is
  // open. A file that may not be written is refused: "?Folder is read-only
  // - <path>". (orvtool add uses kAdd.)
  kWrite,
  // A reader (listing, search, view, extraction, print): read-only, the
  // access lock shared. Adding is refused.
  kRead,
  // orvtool add: read-write; no lock held while open (the presence lock
  // is tried at once, so that a folder a desktop program has open is
  // refused before the sources are read), the access lock shared while
  // loading, and for each addition the presence and the access lock
  // exclusive, the list brought up to date first. Readers are thus kept
  // waiting only while the batch is written, not while it is prepared.
  // A file that may not be written is refused as with kWrite.
  kAdd,
  // The desktop program: read-write when the file may be written, else
  // read-only; the presence lock shared while open, the access lock shared
  // while loading and exclusive for each addition.
  kDesktop,
};

struct FolderOptions {
  FolderAccess access = FolderAccess::kWrite;
  // How long a lock held by another program is waited for.
  int lock_wait_ms = kLockWaitMs;
  // How a document's volume is found (GetVolume of volumes/volume.h for
  // the running system); without it no document can be kept outside.
  VolumeResolver volumes;
  // Lets a test wrap the file's I/O (to fail the k-th write, say).
  std::function<std::unique_ptr<FileIo>(std::unique_ptr<FileIo>)> wrap_io;
};

// The folder file a typed New Folder name stands for: `typed` with
// `folder_ext` (".ORV") appended when it holds no '.'. A name whose last
// component is empty or the extension alone names no folder (it would make
// a hidden file of that name): refused with "?Open Failed for file - %s"
// and the name formed, which *path holds either way.
Status NewFolderPath(const std::string& typed, const std::string& folder_ext, std::string* path);

class Folder {
 public:
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Creates `path` exclusively (never over an existing file), writes the
  // header dated `created` and the first, empty index block, and makes it
  // the open folder. Failures: "?Open Failed, File already exits - %s",
  // "?Open Failed, Too Many open files", "?Open Failed for file - %s".
  static Status Create(const std::string& path, const std::tm& created,
                       std::unique_ptr<Folder>* out, FolderOptions options = {});
  // Create dated now (local time).
  static Status Create(const std::string& path, std::unique_ptr<Folder>* out,
                       FolderOptions options = {});

  // Opens an existing folder file as options.access says, locks it and
  // loads its document list. Failures: "?Open failed for file %s", a folder
  // in use by another program, a read-only one (kWrite), or a damaged file.
  static Status Open(const std::string& path, std::unique_ptr<Folder>* out,
                     FolderOptions options = {});

  // The entries of one index block, in file order.
  using BlockVisitor = std::function<void(std::span<const DOC> block)>;
  // Opens `path` for reading as Open does (kRead, every check), hands its
  // entries to `visit` a block at a time as they are read, and closes it.
  // Nothing is kept, so a folder of any size is gone through in little
  // memory. When a later block is damaged, the blocks before it have been
  // handed over and the failure is Open's.
  static Status Scan(const std::string& path, const BlockVisitor& visit,
                     FolderOptions options = {});

  // The path as it was given to Create or Open.
  const std::string& path() const { return path_; }
  // The document list, in the order of addition.
  const DocList& docs() const { return docs_; }
  std::uint16_t index_size() const { return index_size_; }
  // Opened read-only: additions are refused, nothing is written.
  bool read_only() const { return read_only_; }
  // Documents stand behind a free entry, where no reader lists them
  // (store/chain.h): the list shows what a reader sees, and additions are
  // refused with HiddenDocumentsRefusal(), so that nothing is written over them.
  bool hides_documents() const { return !hidden_.empty(); }
  // "?Damaged folder F - document 3 (entry at 516) stands after a free
  // entry and is not listed (and 2 more); ... orvtool salvage ...".
  Status HiddenDocumentsRefusal() const;
  // Counts the times the list was loaded again because another program
  // had added meanwhile (see AddDocuments), so a view of it knows to redraw.
  int reloads() const { return reloads_; }

  // Rebuilds the document list from the file, checking it as Open does.
  // On failure the list is empty.
  Status GetDocIndex();

  // The last document ID, read from the header.
  Status ReadLastId(std::uint16_t* id);
  // The largest ID of the entries: the next addition gives this + 1.
  std::uint16_t last_id() const { return max_id_; }

  // Adds one document: its bytes (or, when external, its volume record) at
  // the end of the file, then the next ID in the header and its entry, each
  // step durable before the next (see doc/folder_format.md). On success
  // the record is appended to docs() and the source is deleted when asked.
  // On failure nothing is referenced from the index and docs() is as before.
  Status AddDocument(const PendingDocument& doc);

  // Adds a batch as one durable unit: every document's bytes, one sync,
  // then all entries. (*results)[i] tells how document i fared: a file that
  // cannot be opened, or a volume without a label, fails alone; a failure
  // while writing fails the whole batch and leaves the folder as it was.
  // When even that cannot be done (the disk keeps failing), the results
  // and docs() say which documents the folder holds: (*results)[i] is ok
  // exactly for those. Returns the first failure, or ok when every
  // document was added.
  //
  // Before appending, bytes behind the last referenced region (what a
  // killed addition leaves) are cut off, and the next ID follows the
  // entries' last one, whatever the header says. A batch that would pass
  // ID 65,535 is refused before anything is written. With kDesktop (and kAdd) the
  // access lock is taken exclusive for the addition (waiting for readers)
  // and the list loaded again first when another program added meanwhile.
  //
  // Every source is opened (never blocking: base/regular_file.h) and
  // checked before a lock is taken. With kAdd and kDesktop, when the list
  // was loaded again, `still_to_add` (when set) is asked under the lock of
  // each document whether it is still to be added, docs()[since...] being
  // what other programs added meanwhile; one it turns down is not added,
  // its result kAlreadyExists, which counts as no failure.
  using StillToAdd = std::function<bool(const PendingDocument& doc, std::size_t since)>;
  Status AddDocuments(std::span<const PendingDocument> batch, std::vector<Status>* results,
                      const StillToAdd& still_to_add = {});

  // Reads up to dst.size() bytes of the file at `offset`; *got is fewer at
  // the end of the file. For the stored bytes of a document. Positioned
  // reads with no shared state: Find calls it from several threads at once.
  Status ReadAt(std::uint64_t offset, Bytes dst, std::size_t* got) const;
  // The volume record of an external document (volume_record.h).
  Status ReadVolumeRecord(const DOC& doc, VolumeRecord* record) const;
  // The file's size now.
  std::uint64_t file_size() const { return file_size_; }

 private:
  Folder(std::string path, std::unique_ptr<FileIo> io, FolderOptions options);
  // Opens an existing file as options.access says and locks it; the
  // index is not read.
  static Status OpenLocked(const std::string& path, FolderOptions options,
                           std::unique_ptr<Folder>* out);
  // Takes the locks of a folder opened or created with `access`.
  Status TakeLocks();
  // Reads and checks the index, handing each block's entries to `visit`
  // (when set), and sets the bookkeeping of the last block. With `keep`,
  // every entry is appended to it as well.
  Status ScanDocIndex(const BlockVisitor& visit, DocList* keep = nullptr);
  Status ScanBlocks(const BlockVisitor& visit, DocList* keep);
  // Every region of a chain already walked, for finding what overlaps what.
  Status GatherRegions(const FolderHeader& h, std::vector<Region>* regions);
  // After taking the access lock for an addition: whether another program
  // added since the list was loaded (the header's last ID or the chain's end changed).
  Status AddedElsewhere(bool* added);

  struct Source;     // a document of a batch, opened and checked
  struct Placement;  // where it goes
  Status PrepareSource(const PendingDocument& pending, Source* source);
  bool IsFolderFile(const struct stat& st) const;
  Status AddBatch(const std::vector<Source>& sources, const std::vector<std::size_t>& accepted,
                  std::vector<Status>* results);
  Status CutUnreferencedTail(std::uint64_t* end);
  void ReportHeld(const std::vector<Placement>& placed, const std::vector<std::size_t>& accepted,
                  const Status& failure, std::vector<Status>* results);
  Status AppendItems(const std::vector<Source>& sources, std::uint64_t end, std::uint16_t last_id,
                     std::vector<Placement>* placed);
  // `buffer` has room for a small document whole, with its end byte.
  Status AppendDocumentBytes(int source_fd, std::uint64_t at, std::uint8_t* buffer,
                             std::uint32_t* count);
  Status CopyDocument(int source_fd, std::uint64_t at, std::uint64_t limit, std::uint32_t* count);
  Status WriteEntries(const std::vector<Placement>& placed, bool with_ids);
  Status WriteIndex(const std::vector<Placement>& placed, std::uint16_t last_id);
  void UndoBatch(const std::vector<Placement>& placed, std::uint64_t old_end,
                 std::uint16_t last_id);

  std::string path_;
  std::unique_ptr<FileIo> io_;
  FolderOptions options_;
  DocList docs_;
  std::uint16_t index_size_ = 0;
  std::uint32_t first_block_ = 0;
  std::uint32_t last_block_ = 0;    // the block whose next pointer is 0
  std::uint32_t used_in_last_ = 0;  // entries used in that block
  std::uint64_t file_size_ = 0;
  std::uint64_t referenced_end_ = 0;  // the end of the last region
  std::uint16_t max_id_ = 0;          // the largest ID of an entry
  std::uint16_t header_last_id_ = 0;  // as loaded
  // A document whose volume record lacks its end bytes and runs to the end
  // of the file (0: none): appending would lengthen it, so adding is refused.
  std::uint16_t open_record_ = 0;
  // The first document hidden behind a free entry (store/chain.h), in
  // words, and how many more there are; empty: none. Such a folder is
  // listed but never written to.
  std::string hidden_;
  std::size_t more_hidden_ = 0;
  bool read_only_ = false;
  bool adding_ = false;  // the desktop program holds the access lock exclusive
  int reloads_ = 0;
};

}  // namespace orv
