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

// A volume record without its end bytes at the very end of the file: an
// addition behind it would lengthen the record over the new document, so
// the folder is refused for adding and stays as it was.
TEST(FuzzFindingsTest, RecordRunningToTheEndIsNotLengthened) {
  test::TempDir dir;
  FolderOptions options;
  options.volumes = [&dir](const std::string&) -> std::optional<VolumeInfo> {
    return VolumeInfo{"ARCHIVE1", dir.path()};
  };
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Create(dir.path("F.ORV"), &folder, options).ok());
  ASSERT_TRUE(folder->AddDocument({.path = dir.Write("X.TXT", "x"), .external = true}).ok());
  folder.reset();
  const std::string bytes = test::ReadFile(dir.path("F.ORV"));
  const std::string cut = bytes.substr(0, bytes.size() - 2);  // no NUL, no 0x1A
  dir.Write("F.ORV", cut);
  ASSERT_TRUE(Folder::Open(dir.path("F.ORV"), &folder, options).ok());
  Status s = folder->AddDocument({.path = dir.path("X.TXT")});
  EXPECT_EQ(s.code(), Status::Code::kCorruption) << s.message();
  EXPECT_EQ(test::ReadFile(dir.path("F.ORV")), cut);
}

}  // namespace
}  // namespace orv
