/*
 * Exports a folder's documents into a directory, one file each, and then a CSV manifest with their
 * hashes. Start settles the names and refuses a directory where one is taken; ExportNext handles
 * one document a call, adding a row and extending the digest chain; Finish comes last, syncs the
 * files and writes the manifest from the rows. names_, rows_ and the folder's documents share one
 * index, so rows must be added in folder order.
 */
#include "retrieval/export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <vector>

#include "base/ascii.h"
#include "retrieval/display_name.h"
#include "retrieval/export_names.h"
#include "retrieval/extract_copy.h"
#include "retrieval/extract_volume.h"
#include "store/file_io.h"
#include "store/folder.h"
#include "store/folder_format.h"
#include "base/paths.h"
#include "base/sha256.h"
#include "base/text_codec.h"
#include "base/unique_fd.h"

namespace orv {

namespace {

std::string ExportFailed(const std::string& what) { return "?Export Failed: " + what; }

// The SHA-256 of the file as it now is on disk: what the manifest vouches
// for is what was written.
Status HashFile(const std::string& path, std::string* hex) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  Sha256Value value{};
  if (!fd || !HashRestOfFile(fd.get(), &value))
    return Status::IOError(ExportFailed(path + " (" + ErrnoText(errno) + ")"));
  *hex = HexText(value);
  return Status::Ok();
}

// Every file written on the file system that holds `dir`, on the disk.
Status SyncFileSystem(const std::string& dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return Status::IOError(ExportFailed(dir + " (" + ErrnoText(errno) + ")"));
  int r = ::syncfs(fd.get());
  // Saved before the reset, since closing the descriptor may change errno.
  int err = errno;
  fd.reset();
  if (r != 0) return Status::IOError(ExportFailed(dir + " (" + ErrnoText(err) + ")"));
  return Status::Ok();
}

// Where an external document's file is on its mounted volume; false when
// the volume is not mounted or the record leads nowhere.
bool ExternalSource(const Folder& folder, const DOC& doc, const FolderExport::VolumeFinder& volumes,
                    std::string* source) {
  std::string record;
  // Any failure here or below comes out as false, which WriteDocument records as a missing
  // document instead of stopping the export.
  if (!ReadVolumeRecord(folder, doc, &record).ok()) return false;
  std::optional<std::string> root = volumes(RecordLabel(record));
  return root && ExternalSourcePath(*root, record, doc, source).ok();
}

}  // namespace

FolderExport::FolderExport(const Folder& folder, std::string dir, VolumeFinder volumes)
    : folder_(folder), dir_(std::move(dir)), volumes_(std::move(volumes)) {
  if (!volumes_) volumes_ = MountedVolumeRoot;
  catalogue_ = catalogue::ReadCatalogue(folder_.docs(), ReaderOf(folder_));
  // Only a damaged folder gives two documents one ID, and so one name: the
  // later one gets its position too, also where case does not count.
  std::set<std::string> taken;
  for (const DOC& doc : folder_.docs()) {
    std::string name = ExportFileName(doc, catalogue_.Find(doc.iUDI));
    // The set holds lower-case forms, so names that differ only in ASCII case count as one.
    // names_.size() + 1 is the position counted from one: when the third document repeats a name,
    // names_ holds two and "-3" goes in before the last ')'.
    if (!taken.insert(AsciiLower(name)).second)
      name.insert(name.rfind(')'), "-" + std::to_string(names_.size() + 1));
    taken.insert(AsciiLower(name));
    names_.push_back(name);
  }
}

Status FolderExport::Start(const Folder& folder, const std::string& dir,
                           std::unique_ptr<FolderExport>* out, VolumeFinder volumes) {
  out->reset();
  // The names are settled before the directory is touched, and *out stays empty unless every check
  // passes.
  std::unique_ptr<FolderExport> e(new FolderExport(folder, dir, std::move(volumes)));
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    // Only an absent directory is made, and mkdir makes just the last component of the path. A new
    // one is empty, so its names need no check.
    if (errno != ENOENT || ::mkdir(dir.c_str(), 0777) != 0)
      return Status::IOError(ExportFailed(dir + " (" + ErrnoText(errno) + ")"));
  } else if (!S_ISDIR(st.st_mode)) {
    return Status::InvalidArgument(ExportFailed(dir + " is not a directory"));
  } else {
    std::vector<std::string> names = e->names_;
    names.push_back(kManifestName);
    for (const std::string& name : names) {
      std::string path = JoinPath(dir, name);
      // lstat does not follow links, so a dangling link counts as taken too. An error other than
      // ENOENT also refuses, as the name is then not known to be free.
      if (::lstat(path.c_str(), &st) == 0 || errno != ENOENT)
        return Status::AlreadyExists("?Export refused: " + dir + " already holds " + name +
                                     "; nothing was written");
    }
  }
  *out = std::move(e);
  return Status::Ok();
}

// Fills the row of the document at done(). An external source that cannot be found gives a
// "missing" row and Ok, so the export goes on; other failures are returned.
Status FolderExport::WriteDocument(const DOC& doc, Row* row) {
  const std::string path = JoinPath(dir_, names_[done()]);
  const bool external = doc.wDocStatus & kStatusExternal;
  std::string source;
  if (external && !ExternalSource(folder_, doc, volumes_, &source)) {
    *row = {"", "missing", ""};
    return Status::Ok();
  }
  std::unique_ptr<OutputFile> file;
  Status s = OutputFile::Create(path, &file);
  if (s.ok()) file->DeferSync();  // Finish makes them all durable at once
  if (s.ok())
    s = external ? WriteExternalDocument(source, file.get())
                 : WriteStoredDocument(folder_, doc, file.get());
  if (external && s.code() == Status::Code::kNotFound) {  // the file is not on the volume
    *row = {"", "missing", ""};
    return Status::Ok();
  }
  if (!s.ok()) return s;
  *row = {names_[done()], external ? "external" : "stored", ""};
  s = HashFile(path, &row->sha256);
  // No row will name this file, so it is not left behind.
  if (!s.ok()) ::unlink(path.c_str());
  return s;
}

Status FolderExport::ExportNext() {
  if (finished()) return Status::Ok();
  const DOC& doc = folder_.docs()[done()];
  // A copy, so that a failure leaves the chain, the rows and the missing count as they were. A
  // missing document is still added to the chain.
  DigestChain next = chain_;
  Status s = next.Add(folder_, doc);
  Row row;
  if (s.ok()) s = WriteDocument(doc, &row);
  if (!s.ok()) return s;
  chain_ = next;
  if (row.kind == "missing") ++missing_;
  rows_.push_back(std::move(row));
  return Status::Ok();
}

Status FolderExport::Finish() {
  std::string csv = "ID,File,Stored name,Size,Date,To,From,Subject,Kind,SHA-256,Name,Tags,Notes\r\n";
  // ExportNext adds one row per document in order, so row i belongs to document i.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const DOC& doc = folder_.docs()[i];
    const Row& row = rows_[i];
    const catalogue::Facts* facts = catalogue_.Find(doc.iUDI);
    std::string tags, notes;
    for (const std::string& tag : facts ? facts->tags : std::vector<std::string>{})
      tags += (tags.empty() ? "" : " ") + tag;
    for (const std::string& note : facts ? facts->notes : std::vector<std::string>{})
      notes += (notes.empty() ? "" : "\n") + note;
    const std::string fields[] = {std::to_string(doc.iUDI),
                                  row.file,
                                  DisplayText(DisplayName(doc.cOldFileName)),
                                  std::to_string(doc.ulByteCount),
                                  IsoDate(doc).value_or(""),
                                  FieldText(doc.zsTo),
                                  FieldText(doc.zsFrom),
                                  FieldText(doc.zsSubject),
                                  row.kind,
                                  row.sha256,
                                  facts && facts->name ? *facts->name : "",
                                  tags,
                                  notes};
    // There are 13 fields, one for each header column, so index 12 is the last and ends the line.
    for (const std::string& f : fields) csv += CsvField(f) + (&f == &fields[12] ? "\r\n" : ",");
  }
  // The digest line keeps the 13 columns: the count stands under File, eight commas bring the
  // chain's value to column ten, SHA-256, and three more leave Name, Tags and Notes empty.
  csv += "digest," + std::to_string(chain_.count()) + ",,,,,,,," + HexText(chain_.value()) +
         ",,,\r\n";

  // The documents written are made durable, all at once, before the
  // manifest that vouches for them.
  Status s = SyncFileSystem(dir_);
  std::unique_ptr<OutputFile> file;
  if (s.ok()) s = OutputFile::Create(JoinPath(dir_, kManifestName), &file);
  if (s.ok())
    s = file->Append(ConstBytes(reinterpret_cast<const std::uint8_t*>(csv.data()), csv.size()));
  if (s.ok()) s = file->Commit();
  return s;
}

}  // namespace orv
