// Copying a document's file into a folder's file: every byte at its place,
// a limit that holds, and a source that cannot be read named as such.
#include "store/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "base/unique_fd.h"
#include "support/temp_files.h"

namespace orv {
namespace {

TEST(FileIoTest, CopyFromPutsTheSourceAtItsPlaceWithinTheLimit) {
  test::TempDir dir;
  std::string bytes;
  for (std::size_t i = 0; bytes.size() < (9u << 20) + 3; ++i) bytes += std::to_string(i * 7919);
  bytes.resize((9u << 20) + 3);  // more than one chunk sent to the disk, not a block's multiple
  const std::string source = dir.Write("SOURCE", bytes);
  struct Case {
    const char* what;
    std::uint64_t offset, limit;
    bool fits;
  } cases[] = {
      {"at the start", 0, UINT32_MAX, true},
      {"at an odd place", 16644 + 262144 + 3, UINT32_MAX, true},
      {"ending at the limit", 5, 5 + bytes.size(), true},
      {"a byte past the limit", 5, 4 + bytes.size(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = dir.path("TARGET");
    ::unlink(target.c_str());
    std::unique_ptr<FileIo> io = NewPosixFileIo(::open(target.c_str(), O_RDWR | O_CREAT, 0600));
    UniqueFd in(::open(source.c_str(), O_RDONLY));
    ASSERT_TRUE(in);
    std::uint64_t copied = 0;
    Status s = io->CopyFrom(in.get(), c.offset, c.limit, &copied);
    if (!c.fits) {
      EXPECT_EQ(s.code(), Status::Code::kFull);
      continue;
    }
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_EQ(copied, bytes.size());
    EXPECT_EQ(test::ReadFile(target), std::string(c.offset, '\0') + bytes);
  }
  // A directory opens but cannot be read.
  std::unique_ptr<FileIo> io =
      NewPosixFileIo(::open(dir.path("TARGET").c_str(), O_RDWR | O_CREAT, 0600));
  UniqueFd directory(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
  std::uint64_t copied = 0;
  EXPECT_EQ(io->CopyFrom(directory.get(), 0, UINT32_MAX, &copied).code(),
            Status::Code::kSourceUnreadable);
}

}  // namespace
}  // namespace orv
