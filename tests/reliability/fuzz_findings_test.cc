// What the fuzz targets found, each kept as a case of its own.
#include <gtest/gtest.h>

#include "retrieval/view_document.h"
#include "store/folder.h"
#include "support/temp_files.h"

namespace orv {
namespace {

// A volume label with C0 and C1 control bytes (0x17, and 0x90 and 0x81 as
// Windows-1252, which has no letters there): the viewer's record line
// holds none of them, so none reaches a terminal.
TEST(FuzzFindingsTest, ExternalRecordLineHoldsNoControlCharacters) {
  test::TempDir dir;
  FolderOptions options;
  options.volumes = [&dir](const std::string&) -> std::optional<VolumeInfo> {
    return VolumeInfo{
        "A\x90"
        "B\x17"
        "C\x81"
        "D",
        dir.path()};
  };
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Create(dir.path("F.ORV"), &folder, options).ok());
  PendingDocument p;
  p.path = dir.Write("X.TXT", "x");
  p.external = true;
  ASSERT_TRUE(folder->AddDocument(p).ok());
  std::string text;
  ASSERT_TRUE(ReadExternalRecord(*folder, folder->docs()[0], &text).ok());
  EXPECT_EQ(text, "ABCD\\\\");
}

}  // namespace
}  // namespace orv
