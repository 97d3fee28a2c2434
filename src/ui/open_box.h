// The "OpenBox" dialog template, shared by the Open Folder box and the Add
// command's file box, and the directory list that fills it.
//
//   501  static  "Open File &Name"   name field's label
//   502  edit                        file name or pattern
//   503  static                      the directory listed, its start cut
//                                    when it is too long (ShownDirectory
//                                    has it whole)
//   504  list                        files, "[dir]", "[..]", "[-volume-]"
//   505  static  "&Files in"
//   9991 "&Open" (default), 9992 "&Cancel"
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "volumes/dir_list.h"
#include "volumes/file_box.h"

class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orv::ui {

struct OpenBox {
  QLabel* title = nullptr;      // 501
  QLineEdit* name = nullptr;    // 502
  QLabel* directory = nullptr;  // 503
  QListWidget* list = nullptr;  // 504
  QPushButton* ok = nullptr;    // 9991
  QPushButton* cancel = nullptr;
};

// Lays the template out on `dialog` (138 x 98 units) and gives it the
// caption, widened so that the caption fits. The box can be made larger:
// the list grows with it, the fields and the display widen, the buttons
// keep to the right edge. It starts at remembered's box_width x box_height
// when they are set, and keeps them up to date as it is resized; the
// state must outlive the dialog. The directory display starts with the
// current directory.
OpenBox BuildOpenBox(QDialog* dialog, const QString& caption, FileBoxState* remembered);

// DlgDirList into the box: lists `path_and_pattern`, fills 504 and 503 and
// makes the directory current. False, and the box unchanged, when the
// directory cannot be listed.
bool ListInto(const OpenBox& box, const std::string& path_and_pattern,
              const std::vector<Volume>& volumes);

// UpdateOpenListBox: lists `dir` + `pattern` and sets the name field to
// the pattern.
void UpdateOpenListBox(const OpenBox& box, const std::string& dir, const std::string& pattern,
                       const std::vector<Volume>& volumes);

// The list's current entry; a file entry with no target when none is.
DirEntry CurrentEntry(const OpenBox& box);

// The directory the display 503 shows, as path bytes.
std::string ShownDirectory(const OpenBox& box);

// The name field's text as path bytes.
std::string TypedName(const OpenBox& box);
void SetTypedName(const OpenBox& box, const std::string& bytes);

// FocusEdit: the focus in the name field, its whole text selected.
void FocusEdit(QLineEdit* edit);

// The list's current entry into the name field (DlgDirSelect with
// `pattern`), its text selected; the focus stays where it is, so that the
// arrow keys go on walking the list.
void ShowSelectedEntry(const OpenBox& box, const std::string& pattern);

// The Open button of a file box (and a double click in its list): a typed
// pattern lists anew, a missing name is refused, both keeping the box
// open, and so is a name that names no file ("?No such file - <name>");
// true when a name was chosen (zsDefPath then follows the directory
// shown), and the box is to end. `dialog` owns the messages.
bool FileBoxOpenStep(QDialog* dialog, const OpenBox& box, FileBoxState& state,
                     const std::vector<Volume>& volumes);

}  // namespace orv::ui
