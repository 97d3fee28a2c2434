// Open: the Open Folder box on the "OpenBox" template. The user walks the
// directories, narrows the list with a pattern and picks or types a folder
// file's name.
//
// While the box is open the pattern and the default extension are *.ORV
// and .ORV unless a typed pattern changes them; when it closes they are
// back to what they were. It ends accepted (bResult 1) with zsOpenName the
// name as typed or chosen, with .ORV when it had no '.', zsPathName and
// zsDefPath the directory it showed; opening the folder is the caller's
// work (OpenChosenFolder). Cancelled, zsDefPath keeps any directory that a
// typed pattern moved to.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "volumes/dir_list.h"
#include "ui/open_box.h"

namespace orv::ui {

class Open : public QDialog {
  Q_OBJECT

 public:
  // `volumes` are listed as "[-name-]"; the mounted ones by default.
  Open(FileBoxState state, QWidget* owner, std::vector<Volume> volumes = MountedVolumes());

  const OpenBox& box() const { return box_; }
  // The names and directories as the box leaves them, accepted or not.
  const FileBoxState& state() const { return state_; }

  void done(int result) override;

 private:
  void OnSelectionChanged();
  void OnOpen();

  FileBoxState state_;
  OpenBox box_;
  std::vector<Volume> volumes_;
  std::string old_spec_;
  std::string old_ext_;
};

}  // namespace orv::ui
