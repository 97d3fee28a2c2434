// Dialogs laid out from their templates.
//
// A template gives every control's position and size in dialog units: a
// horizontal unit is a quarter of the dialog font's average character
// width, a vertical unit an eighth of its height. DialogTemplate converts
// them with the dialog's font and places each control; every control's
// objectName is its number ("3005"), so code and tests find it by number.
// Screen readers read a control by its accessible name: a button's or a
// box's caption is its own, and every other control that takes the focus
// is named by its label (the static text placed before it on its line, or
// else just above it; a label names one control) or, with no label, by the
// dialog's caption. The names follow every control placed.
#pragma once

#include <QDialog>
#include <QRect>
#include <QString>

#include "foundation/ids.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace orv::ui {

class DialogTemplate {
 public:
  // Sizes `dialog` to cx x cy units and gives it the caption; a dialog too
  // narrow for its caption is made wide enough (CaptionWidth).
  DialogTemplate(QDialog* dialog, int cx, int cy, const QString& caption = {});

  QRect Rect(int x, int y, int cx, int cy) const;

  QLabel* Static(int id, const QString& text, int x, int y, int cx, int cy,
                 Qt::Alignment align = Qt::AlignLeft);
  QLineEdit* Edit(int id, int x, int y, int cx, int cy);
  QPushButton* Button(int id, const QString& text, int x, int y, int cx, int cy,
                      bool is_default = false);
  QCheckBox* Check(int id, const QString& text, int x, int y, int cx, int cy);
  QListWidget* List(int id, int x, int y, int cx, int cy, bool sorted = false);
  // Places a control made elsewhere.
  QWidget* Place(QWidget* control, int id, int x, int y, int cx, int cy);
  // Moves the dialog to (x, y) units from `owner`'s top left corner (the
  // template's position; it may be negative), then as far as needed to
  // keep the whole dialog on the owner's screen. No owner: left alone.
  void PlaceOnOwner(const QWidget* owner, int x, int y);

  QDialog* dialog() const { return dialog_; }

 private:
  QDialog* dialog_;
  double unit_x_;
  double unit_y_;
};

// The width a title bar needs to show `caption` whole, with the window
// manager's icon and buttons beside it, in `dialog`'s font.
int CaptionWidth(const QWidget* dialog, const QString& caption);

// A label's text as a name: without its mnemonic marks ("&Files in" is
// "Files in") and without a colon at its end.
QString LabelName(const QString& text);

// The control numbered `id` in `dialog`, or nullptr.
template <class W = QWidget>
W* Control(const QWidget* dialog, int id) {
  return dialog->findChild<W*>(QString::number(id));
}

}  // namespace orv::ui
