// An export of a folder with documents kept on an external volume: copied
// from the volume when it is mounted, listed as missing when it is not;
// the digest is the same either way.
#include "retrieval/export.h"

#include <gtest/gtest.h>

#include <QDir>

#include "store/folder.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::FileExists;
using test::ReadFile;
using test::TempDir;

// Document 1 lies in the folder and document 2 on the volume. Both share sender and day, so only
// the number tells their exported names apart.
class ExportExternalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FolderOptions options;
    // Any directory whose path starts with the volume's root counts as lying on ARCHIVE1. This
    // lookup goes from directory to label and serves additions; the one in Export goes from label
    // to mount directory.
    options.volumes = [this](const std::string& dir) -> std::optional<VolumeInfo> {
      if (dir.rfind(volume_root(), 0) != 0) return std::nullopt;
      return VolumeInfo{"ARCHIVE1", volume_root()};
    };
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(volume_root() + "/LETTERS")));
    ASSERT_TRUE(Folder::Create(dir_.path("F.ORV"), &folder_, options).ok());
    Add(dir_.Write("RENT.TXT", "in the folder"), false);
    Add(dir_.Write("vol/LETTERS/MEMO.TXT", "on the volume"), true);
  }
  void Add(const std::string& path, bool external) {
    PendingDocument p;
    p.path = path;
    p.from = "Anna";
    // Day, month, then years since 1900: 15 March 2026.
    p.day = {15, 3, 126};
    p.external = external;
    Status s = folder_->AddDocument(p);
    ASSERT_TRUE(s.ok()) << s.message();
  }
  std::string volume_root() const { return dir_.path("vol"); }

  // Exports into `out` with the volume mounted or not; returns the manifest.
  std::string Export(const std::string& out, bool mounted, FolderDigest* digest) {
    std::unique_ptr<FolderExport> e;
    auto volumes = [&](const std::string& label) -> std::optional<std::string> {
      if (mounted && label == "ARCHIVE1") return volume_root();
      return std::nullopt;
    };
    EXPECT_TRUE(FolderExport::Start(*folder_, dir_.path(out), &e, volumes).ok());
    while (!e->finished()) EXPECT_TRUE(e->ExportNext().ok());
    // The manifest is read only after Finish, which follows the last ExportNext.
    EXPECT_TRUE(e->Finish().ok());
    EXPECT_EQ(e->missing(), mounted ? 0u : 1u);
    *digest = e->digest();
    return ReadFile(dir_.path(out + "/manifest.csv"));
  }

  // Declared before the folder, so that the folder is destroyed first, while its directory still
  // exists.
  TempDir dir_;
  std::unique_ptr<Folder> folder_;
};

TEST_F(ExportExternalTest, CopiedWhenMountedListedAsMissingWhenNot) {
  FolderDigest mounted, unmounted;
  std::string with = Export("with", true, &mounted);
  std::string without = Export("without", false, &unmounted);
  const std::string memo = "2026-03-15 Anna (2).txt";
  EXPECT_EQ(ReadFile(dir_.path("with/" + memo)), "on the volume");
  // The leading line end ties the 2 to the start of a row. 13 is the length of "on the volume".
  EXPECT_NE(with.find("\r\n2," + memo + ",MEMO.TXT,13,2026-03-15,,Anna,,external,"),
            std::string::npos)
      << with;
  EXPECT_FALSE(FileExists(dir_.path("without/" + memo)));
  // The exported name is empty, but the size 13 is still listed, although the file could not be
  // reached.
  EXPECT_NE(without.find("\r\n2,,MEMO.TXT,13,2026-03-15,,Anna,,missing,,,,\r\n"), std::string::npos)
      << without;
  EXPECT_EQ(ReadFile(dir_.path("without/2026-03-15 Anna (1).txt")), "in the folder");
  EXPECT_EQ(mounted.count, 2u);
  // The second run could not read the external file, so equal digests show that the value does not
  // hang on having its bytes at hand.
  EXPECT_EQ(HexText(mounted.value), HexText(unmounted.value));
}

}  // namespace
}  // namespace orv
