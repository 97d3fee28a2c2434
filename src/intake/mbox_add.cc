#include "intake/mbox_add.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "reader/mbox_split.h"
#include "store/folder_format.h"
#include "base/paths.h"
#include "base/unique_fd.h"

namespace orv {

namespace {

constexpr std::uint64_t kMaxFolderBytes = 0xFFFFFFFFull;  // positions are 32-bit

// How many of the messages fit: the IDs left, and the bytes left (each
// document costs its bytes and its end byte, each block of entries a block).
std::uint64_t MessagesThatFit(std::uint64_t folder_size, std::uint64_t documents,
                              std::uint16_t last_id, const std::vector<std::uint64_t>& sizes) {
  std::uint64_t ids_left = kMaxDocumentId - last_id;
  std::uint64_t size = folder_size, slots = documents % kDefaultIndexSize;
  std::uint64_t fit = 0;
  for (std::uint64_t bytes : sizes) {
    if (fit == ids_left) break;
    size += bytes + 1;
    if (slots == 0 && documents + fit > 0) size += kBlockSize;
    slots = (slots + 1) % kDefaultIndexSize;
    if (size > kMaxFolderBytes) break;
    ++fit;
  }
  return fit;
}

Status WriteMessage(const std::string& path, std::string_view bytes) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd) return Status::IOError("?Cannot write " + path + ": " + std::strerror(errno));
  while (!bytes.empty()) {
    ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Status::IOError("?Cannot write " + path + ": " + std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return Status::Ok();
}

}  // namespace

MboxMessages::~MboxMessages() {
  if (dir_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string MboxMessageName(std::uint64_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "MSG%05llu.EML", static_cast<unsigned long long>(number));
  return name;
}

Status SplitMboxForAdd(Folder& folder, std::uint16_t queued, const std::string& mbox,
                       const std::function<bool()>& cancelled, MboxMessages* out) {
  // First pass: the messages' sizes, to refuse a split that cannot fit.
  std::vector<std::uint64_t> sizes;
  Status s = SplitMboxFile(mbox, [&](std::string_view m) {
    sizes.push_back(m.size());
    return true;
  });
  std::uint16_t last_id = 0;
  if (s.ok()) s = folder.ReadLastId(&last_id);
  if (!s.ok()) return s;
  if (!folder.docs().empty()) last_id = std::max(last_id, folder.docs().back().iUDI);
  last_id = static_cast<std::uint16_t>(std::min<int>(kMaxDocumentId, last_id + queued));
  std::uint64_t fit =
      MessagesThatFit(folder.file_size(), folder.docs().size() + queued, last_id, sizes);
  if (fit < sizes.size())
    return Status::Full("?Folder is full - " + BaseName(mbox) + " holds " +
                        std::to_string(sizes.size()) + " mail messages; " + std::to_string(fit) +
                        " fit in " + BaseName(folder.path()));
  if (sizes.empty()) return Status::InvalidArgument("?No mail messages in - " + mbox);

  // Second pass: each message into a file of its own.
  std::string dir = DirectoryOf(folder.path());
  std::string pattern = (dir.empty() ? std::string(".") : dir) + "/.orv-split-XXXXXX";
  if (!::mkdtemp(pattern.data()))
    return Status::IOError("?Cannot make a directory beside " + folder.path() + ": " +
                           std::strerror(errno));
  out->dir_ = pattern;
  std::uint64_t number = 0;
  Status written;
  s = SplitMboxFile(mbox, [&](std::string_view m) {
    if (cancelled && cancelled()) {
      written = Status::InvalidArgument("Cancelled");
      return false;
    }
    std::string path = JoinPath(out->dir_, MboxMessageName(++number));
    written = WriteMessage(path, m);
    if (written.ok()) out->paths_.push_back(path);
    return written.ok();
  });
  if (s.ok()) s = written;
  if (!s.ok()) out->paths_.clear();
  return s;
}

}  // namespace orv
