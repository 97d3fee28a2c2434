// Splitting an mbox for an addition: each message streamed to its file, so
// that a message of any size costs no more memory than a small one.
#include "intake/mbox_add.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_files.h"

namespace orv {
namespace {

long PeakKilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(MboxAddTest, AHugeMessageIsStreamedToItsFile) {
  test::TempDir dir;
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Create(dir.path("F.ORV"), &folder).ok());
  constexpr std::size_t kLine = 96u << 20;  // one line, no line end
  const std::string mbox = dir.path("BIG.MBOX");
  {
    std::ofstream out(mbox, std::ios::binary);
    out << "From a@x\nSubject: big\n\n";
    const std::string piece(1 << 20, 'x');
    for (std::size_t i = 0; i < kLine / piece.size(); ++i) out << piece;
    out << "\n\nFrom b@x\nSubject: small\n\nhi\n";
  }
  const long before = PeakKilobytes();
  MboxMessages messages;
  ASSERT_TRUE(SplitMboxForAdd(*folder, 0, mbox, nullptr, &messages).ok());
  EXPECT_LT(PeakKilobytes() - before, 48 * 1024) << "kilobytes more at the peak";
  ASSERT_EQ(messages.paths().size(), 2u);
  EXPECT_EQ(std::filesystem::file_size(messages.paths()[0]),
            std::string("Subject: big\n\n").size() + kLine + 1);
  EXPECT_EQ(test::ReadFile(messages.paths()[1]), "Subject: small\n\nhi\n");
}

}  // namespace
}  // namespace orv
