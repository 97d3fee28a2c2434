// AddOpen: the Add command's file box, on the "OpenBox" template that the
// Open Folder box also uses, with the same directory, pattern and volume
// walking (open_box.h, dir_list.h, TypedFileName).
//
// It starts in zsDefPath with the pattern zsDefSpec (the profile's, "*"
// by default). A typed pattern lists again and, unlike in Open Folder,
// stays the pattern and default extension for later Add commands. It ends
// accepted (bResult 1) with zsOpenName the name as typed or chosen (with
// zsDefExt when it had no '.') and zsPathName and zsDefPath the directory
// it showed. bClickDBL tells whether it ended by a double click in the
// list, after which the details form accepts itself at once (add_detail.h).
#pragma once

#include <QDialog>
#include <vector>

#include "volumes/dir_list.h"
#include "ui/open_box.h"

namespace orv::ui {

class AddOpen : public QDialog {
  Q_OBJECT

 public:
  // `volumes` are listed as "[-name-]"; the mounted ones by default.
  AddOpen(FileBoxState state, QWidget* owner, std::vector<Volume> volumes = MountedVolumes());

  const OpenBox& box() const { return box_; }
  // The names, directories and pattern as the box leaves them, accepted or
  // not (a typed pattern stays for later Add commands).
  const FileBoxState& state() const { return state_; }
  bool bClickDBL() const { return bClickDBL_; }

 private:
  void OnSelectionChanged();
  void OnDoubleClick();
  void OnOpen();
  void OpenStep();

  FileBoxState state_;
  OpenBox box_;
  std::vector<Volume> volumes_;
  bool bClickDBL_ = false;
};

}  // namespace orv::ui
