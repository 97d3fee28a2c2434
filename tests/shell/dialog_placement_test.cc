// Dialogs placed from their owner's corner stay on the screen, wherever the
// owner is: the viewer's template puts it left of its owner, so an owner at
// the screen's left edge once pushed it half off the screen.
#include <gtest/gtest.h>

#include <QScreen>
#include <functional>
#include <memory>

#include "foundation/settings.h"
#include "dialogs/extract_dialog.h"
#include "dialogs/mount_volume.h"
#include "dialogs/search_dialog.h"
#include "dialogs/view_dialog.h"
#include "shell/folder_fixture.h"
#include "shell/gui_support.h"
#include "support/temp_files.h"

namespace orv::ui {
namespace {

TEST(DialogPlacementTest, DialogsStayOnTheOwnersScreen) {
  test::EnsureApplication();
  test::TempDir dir;
  test::MakeFolder(dir, dir.path("F.ORV"), 1);
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Open(dir.path("F.ORV"), &folder).ok());
  std::uint16_t settings = settings::kAll;

  const std::function<std::unique_ptr<QDialog>(QWidget*)> dialogs[] = {
      [&](QWidget* owner) {
        return std::make_unique<View>(*folder, std::vector<std::size_t>{0}, settings, owner);
      },
      [&](QWidget* owner) { return std::make_unique<Search>(folder.get(), &settings, owner); },
      [&](QWidget* owner) {
        return std::make_unique<ExDlg>(folder->docs()[0], "/tmp/X.TXT", settings, owner);
      },
      [&](QWidget* owner) {
        return std::make_unique<MountVolume>("ARCHIVE1 \\LETTERS", "", owner);
      },
  };
  QWidget owner;
  owner.resize(200, 150);
  owner.show();
  const QRect screen = owner.screen()->availableGeometry();
  // The owner at the top left corner, then at the bottom right one.
  for (QPoint corner : {screen.topLeft(), screen.bottomRight() - QPoint(199, 149)}) {
    owner.move(corner);
    for (std::size_t i = 0; i < std::size(dialogs); ++i) {
      std::unique_ptr<QDialog> dialog = dialogs[i](&owner);
      EXPECT_TRUE(screen.contains(QRect(dialog->pos(), dialog->size())))
          << "dialog " << i << " at " << dialog->x() << "," << dialog->y() << " owner at "
          << corner.x() << "," << corner.y();
    }
  }
}

}  // namespace
}  // namespace orv::ui
