// Copying a document's file into a folder's file: every byte at its place,
// a limit that holds, and a source that cannot be read named as such.
#include "store/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <random>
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

// Appends the file holds back are there for every later call, as if each
// had been written at once: random appends (following each other or not,
// small and large), writes, reads, sizes and cuts against a plain model.
TEST(FileIoTest, HeldAppendsAreSeenByEveryLaterCall) {
  test::TempDir dir;
  const std::string path = dir.path("F");
  std::mt19937 random(41);
  std::string model;
  {
    std::unique_ptr<FileIo> io = NewPosixFileIo(::open(path.c_str(), O_RDWR | O_CREAT, 0600));
    auto bytes = [&](std::size_t n) {
      std::string b(n, '\0');
      for (char& c : b) c = static_cast<char>(random());
      return b;
    };
    auto put = [&](std::uint64_t at, const std::string& b) {
      if (model.size() < at + b.size()) model.resize(at + b.size(), '\0');
      model.replace(at, b.size(), b);
    };
    for (int step = 0; step < 800; ++step) {
      const unsigned pick = random() % 100;
      const std::size_t n = pick % 20 == 0 ? random() % (3 << 20) : random() % 5000;
      const std::string b = bytes(n);
      const auto data = ConstBytes(reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
      if (pick < 70) {  // mostly at the end, now and then elsewhere
        const std::uint64_t at = pick < 60 ? model.size() : random() % (model.size() + 100);
        ASSERT_TRUE(io->AppendAt(at, data).ok());
        put(at, b);
      } else if (pick < 80) {
        const std::uint64_t at = random() % (model.size() + 100);
        ASSERT_TRUE(io->WriteAt(at, data).ok());
        put(at, b);
      } else if (pick < 90) {
        const std::uint64_t at = random() % (model.size() + 1);
        std::string got(random() % 6000, '\0');
        std::size_t count = 0;
        ASSERT_TRUE(io->ReadAt(at, Bytes(reinterpret_cast<std::uint8_t*>(got.data()), got.size()),
                               &count).ok());
        ASSERT_EQ(got.substr(0, count), model.substr(at, got.size())) << "step " << step;
      } else if (pick < 97) {
        std::uint64_t size = 0;
        ASSERT_TRUE(io->Size(&size).ok());
        ASSERT_EQ(size, model.size()) << "step " << step;
      } else {
        const std::uint64_t size = random() % (model.size() + 1);
        ASSERT_TRUE(io->Truncate(size).ok());
        model.resize(size);
      }
    }
  }  // closing writes what is held
  EXPECT_EQ(test::ReadFile(path), model);
}

}  // namespace
}  // namespace orv
