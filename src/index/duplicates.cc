/*
 * Finds the first stored document with the same bytes as a file about to be added. Size narrows
 * the list without reading any content, then SHA-256 digests decide. The index is only a shortcut:
 * whenever it has no usable digest, the stored bytes are hashed instead, so the answer does not
 * depend on it.
 */
#include "index/duplicates.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "store/file_io.h"
#include "store/folder_format.h"
#include "store/stored_hash.h"
#include "base/regular_file.h"
#include "base/sha256.h"
#include "base/unique_fd.h"

namespace orv::index {

namespace {

// Hashes from the descriptor's current offset, so it must be freshly opened for the digest to
// cover the whole file.
Status HashFile(int fd, const std::string& path, Sha256Value* d) {
  if (HashRestOfFile(fd, d)) return Status::Ok();
  return Status::IOError("?Read failed for file " + path + " (" + ErrnoText(errno) + ")");
}

// The digest the index holds for list position `pos`; false when none.
bool IndexedDigest(FolderIndex& index, std::size_t pos, Sha256Value* d) {
  Stmt q(index.db(), "SELECT sha256 FROM docs WHERE pos = ?");
  q.Bind(1, static_cast<std::int64_t>(pos));
  if (!q.Step()) return false;
  std::string bytes = q.Text(0);
  // A value of the wrong length counts as no digest, which also keeps the copy within *d.
  if (bytes.size() != d->size()) return false;
  std::copy(bytes.begin(), bytes.end(), d->begin());
  return true;
}

}  // namespace

// The ID goes in before the name, so a name that itself contains "%d" is left as it is.
std::string AlreadyInFolderText(int id, const std::string& name) {
  std::string text = kAlreadyInFolder;
  text.replace(text.find("%d"), 2, std::to_string(id));
  text.replace(text.find("%s"), 2, name);
  return text;
}

Status FindDuplicate(const DocList& docs, const ReadFn& read, const std::string& path,
                     FolderIndex* index, std::size_t covered, std::optional<std::size_t>* found) {
  found->reset();
  if (docs.empty()) return Status::Ok();  // nothing to compare with: the file is not opened
  UniqueFd file;
  struct stat st;
  // The addition itself says the file cannot be opened or is no regular file.
  if (!OpenRegularFile(path, O_RDONLY, &file, &st).ok()) return Status::Ok();
  const int fd = file.get();
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // For a 500-byte file and stored sizes 500, 700 and 500, the candidates are positions 0 and 2.
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < docs.size(); ++i)
    if (docs[i].ulByteCount == size && (docs[i].wDocStatus & kStatusExternal) == 0)
      candidates.push_back(i);
  Status s;
  Sha256Value mine{};
  if (!candidates.empty()) s = HashFile(fd, path, &mine);
  file.reset();
  for (std::size_t i : candidates) {
    // A failed read ends the search with that error, since an unread candidate cannot be ruled
    // out.
    if (!s.ok()) break;
    Sha256Value theirs{};
    // Positions from `covered` on are not vouched for by the index, so its digest is not asked for
    // there.
    if (index == nullptr || i >= covered || !IndexedDigest(*index, i, &theirs))
      s = HashStoredBytes(read, docs[i], &theirs);
    if (s.ok() && theirs == mine) {
      *found = i;
      return Status::Ok();
    }
  }
  return s;
}

}  // namespace orv::index
