#include "ui/dialog_template.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace orv::ui {

int CaptionWidth(const QWidget* dialog, const QString& caption) {
  // Title bars mostly set the caption in bold, often a size larger; beside
  // it are the window menu's icon and three buttons, each about a line high
  // and square, with room between them.
  QFont bold = dialog->font();
  bold.setBold(true);
  QFontMetrics fm(bold);
  return fm.horizontalAdvance(caption) * 6 / 5 + 8 * fm.height();
}

DialogTemplate::DialogTemplate(QDialog* dialog, int cx, int cy, const QString& caption)
    : dialog_(dialog) {
  QFontMetrics fm(dialog->font());
  // The average character width of dialog units is that of the letters
  // a-z and A-Z; the font's own average is narrower and clips labels.
  static const QString kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  unit_x_ = fm.horizontalAdvance(kLetters) / 52.0 / 4.0;
  unit_y_ = fm.height() / 8.0;
  QSize size = Rect(0, 0, cx, cy).size();
  if (!caption.isNull()) {
    dialog->setWindowTitle(caption);
    size.setWidth(std::max(size.width(), CaptionWidth(dialog, caption)));
  }
  dialog->setFixedSize(size);
}

QRect DialogTemplate::Rect(int x, int y, int cx, int cy) const {
  return QRect(
      static_cast<int>(std::lround(x * unit_x_)), static_cast<int>(std::lround(y * unit_y_)),
      static_cast<int>(std::lround(cx * unit_x_)), static_cast<int>(std::lround(cy * unit_y_)));
}

QWidget* DialogTemplate::Place(QWidget* control, int id, int x, int y, int cx, int cy) {
  control->setParent(dialog_);
  control->setObjectName(QString::number(id));
  control->setGeometry(Rect(x, y, cx, cy));
  return control;
}

void DialogTemplate::PlaceOnOwner(const QWidget* owner, int x, int y) {
  if (owner == nullptr) return;
  QPoint at = owner->mapToGlobal(QPoint(0, 0)) + Rect(x, y, 0, 0).topLeft();
  if (QScreen* screen = owner->screen()) {
    // The window's frame is not known before it shows: its client area is kept on the screen.
    QRect room = screen->availableGeometry();
    QSize size = dialog_->size();
    at.setX(
        std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    at.setY(
        std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
  }
  dialog_->move(at);
}

QLabel* DialogTemplate::Static(int id, const QString& text, int x, int y, int cx, int cy,
                               Qt::Alignment align) {
  auto* label = new QLabel(text, dialog_);
  label->setAlignment(align | Qt::AlignTop);
  Place(label, id, x, y, cx, cy);
  return label;
}

QLineEdit* DialogTemplate::Edit(int id, int x, int y, int cx, int cy) {
  auto* edit = new QLineEdit(dialog_);
  Place(edit, id, x, y, cx, cy);
  return edit;
}

QPushButton* DialogTemplate::Button(int id, const QString& text, int x, int y, int cx, int cy,
                                    bool is_default) {
  auto* button = new QPushButton(text, dialog_);
  button->setDefault(is_default);
  button->setAutoDefault(is_default);
  Place(button, id, x, y, cx, cy);
  return button;
}

QCheckBox* DialogTemplate::Check(int id, const QString& text, int x, int y, int cx, int cy) {
  auto* box = new QCheckBox(text, dialog_);
  Place(box, id, x, y, cx, cy);
  return box;
}

QListWidget* DialogTemplate::List(int id, int x, int y, int cx, int cy, bool sorted) {
  auto* list = new QListWidget(dialog_);
  list->setSortingEnabled(sorted);
  Place(list, id, x, y, cx, cy);
  return list;
}

}  // namespace orv::ui
