#include "ui/dialog_template.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <vector>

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

QString LabelName(const QString& text) {
  QString name;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;  // "&&" is one '&'
    name += text[i];
  }
  name = name.trimmed();
  if (name.endsWith(u':')) name.chop(1);
  return name.trimmed();
}

namespace {

// The property that holds the name a label gave, so that a name set by
// the dialog itself is never overwritten.
constexpr char kLabelNameProperty[] = "orvLabelName";

bool Overlap(int a0, int a1, int b0, int b1) { return a0 < b1 && b0 < a1; }

// The label for `control` among `labels` (none used yet): the nearest on
// its line to the left of it, else the nearest just above it.
QLabel* LabelFor(const QWidget* control, const std::vector<QLabel*>& labels) {
  for (QLabel* l : labels)
    if (l->buddy() == control) return l;
  const QRect c = control->geometry();
  QLabel* best = nullptr;
  int best_gap = 0;
  for (QLabel* l : labels) {
    const QRect r = l->geometry();
    if (r.right() > c.left() + 2 || !Overlap(r.top(), r.bottom() + 1, c.top(), c.bottom() + 1))
      continue;
    const int gap = c.left() - r.right();
    if (!best || gap < best_gap) best = l, best_gap = gap;
  }
  if (best) return best;
  for (QLabel* l : labels) {
    const QRect r = l->geometry();
    const int gap = c.top() - r.bottom();
    if (gap < -2 || gap > 2 * r.height() || !Overlap(r.left(), r.right() + 1, c.left(), c.right() + 1))
      continue;
    if (!best || gap < best_gap) best = l, best_gap = gap;
  }
  return best;
}

// Names every control of `dialog` that takes the focus and has no caption
// of its own, in the order they were placed.
void NameControls(QDialog* dialog) {
  std::vector<QLabel*> labels;
  std::vector<QWidget*> controls;
  for (QObject* o : dialog->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow()) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (!LabelName(label->text()).isEmpty()) labels.push_back(label);
    } else if (!qobject_cast<QAbstractButton*>(w) && w->focusPolicy() != Qt::NoFocus) {
      controls.push_back(w);
    }
  }
  for (QWidget* c : controls) {
    const QVariant given = c->property(kLabelNameProperty);
    if (!c->accessibleName().isEmpty() && c->accessibleName() != given.toString()) continue;
    QLabel* label = LabelFor(c, labels);
    const QString name = label ? LabelName(label->text()) : dialog->windowTitle();
    if (label) std::erase(labels, label);
    c->setAccessibleName(name);
    c->setProperty(kLabelNameProperty, name);
  }
}

}  // namespace

QWidget* DialogTemplate::Place(QWidget* control, int id, int x, int y, int cx, int cy) {
  control->setParent(dialog_);
  control->setObjectName(QString::number(id));
  control->setGeometry(Rect(x, y, cx, cy));
  NameControls(dialog_);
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
