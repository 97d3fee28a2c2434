/*
 * Shows the selected documents one at a time, as text broken to the width of a list box. Step
 * picks the position; ViewPaint reads that document, breaks its lines with the list font's measure
 * and hands them to the model, and the delegate paints them in that font. A resize places the
 * controls anew and runs ViewPaint again when the text width has changed. Positions (iItem_) count
 * from 1, while selected_ is indexed from 0. The two free functions at the end run the dialog
 * modally and carry its size from one call to the next.
 */
#include "dialogs/view_dialog.h"

#include "foundation/selection.h"

#include <QAbstractListModel>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <algorithm>
#include <climits>

#include "foundation/listing_line.h"
#include "retrieval/view_document.h"
#include "dialogs/view_measure.h"
#include "ui/dialog_template.h"
#include "ui/message_box.h"

namespace orv::ui {

namespace {

// Pixels between the list box's edge and its text, on either side.
constexpr int kTextMargin = 2;

}  // namespace

// The lines of the current document as a list model; rows are made into
// text only when they are painted.
class ViewLinesModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  // The swap must stand between the two reset calls: they make the view forget its old rows and
  // its selection, so nothing selected in one document stays selected in the next.
  void SetLines(ViewLines lines) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
  }

  // A flat list has no rows below a valid parent. Qt counts rows in int, so the count is capped at
  // INT_MAX.
  int rowCount(const QModelIndex& parent) const override {
    if (parent.isValid()) return 0;
    return static_cast<int>(std::min<std::size_t>(lines_.size(), INT_MAX));
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount({})) return {};
    return ViewDisplayText(lines_[static_cast<std::size_t>(index.row())]);
  }

 private:
  ViewLines lines_;
};

namespace {

// Draws a line as it was measured: in the list's font, from the left
// margin, never shortened with an ellipsis.
class LineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool selected = opt.state & QStyle::State_Selected;
    painter->save();
    if (selected) painter->fillRect(opt.rect, opt.palette.brush(QPalette::Highlight));
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // Takes off the same margins that ViewPaint subtracts from the viewport width, so a line
    // broken to fit there also fits here.
    painter->drawText(opt.rect.adjusted(kTextMargin, 0, -kTextMargin, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, opt.text);
    painter->restore();
  }

  // The height depends on the font alone, which the list's uniform item sizes rely on.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(0, QFontMetrics(option.font).height());
  }
};

// Shows the wait cursor for one scope. Qt stacks override cursors, so each set needs its restore;
// the destructor gives it on an exception too.
class WaitCursor {
 public:
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

View::View(const Folder& folder, std::vector<std::size_t> selected, std::uint16_t settings,
           QWidget* owner, ViewNotes notes)
    : QDialog(owner),
      folder_(folder),
      selected_(std::move(selected)),
      settings_(settings),
      notes_(std::move(notes)) {
  setObjectName("VIEWBOX");
  DialogTemplate t(this, 280, 128);
  auto* previous = t.Button(kIdViewPrevious, "<<", 234, 18, 15, 10);
  auto* next = t.Button(kIdViewNext, ">>", 256, 18, 15, 10);
  auto* ok = t.Button(kIdOk, "Ok", 238, 84, 30, 16, true);
  auto* cancel = t.Button(kIdCancel, "Cancel", 238, 106, 30, 16);
  // Without an add callback there is no Note button, and note stays null.
  QPushButton* note = notes_.add ? t.Button(kIdViewNote, "Note...", 238, 40, 30, 14) : nullptr;
  heading_ = t.Static(kIdViewHeading, "Text", 6, 6, 264, 8);
  heading_->setTextFormat(Qt::PlainText);  // listing fields are never markup

  list_ = new QListView;
  list_->setFont(ViewListFont(font()));
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::MultiSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // the width lines break to stays put
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setItemDelegate(new LineDelegate(list_));
  model_ = new ViewLinesModel(list_);
  list_->setModel(model_);
  t.Place(list_, kIdViewLines, 4, 18, 224, 105);
  // Has to follow setFont: measured in another font than the one drawn, lines would break at the
  // wrong width.
  measure_ = std::make_unique<FontLineMeasure>(list_->font());

  t.PlaceOnOwner(owner, -22, 10);
  // Size and places are recorded only after the template has placed everything; Relayout starts
  // from them on each resize.
  base_size_ = size();
  for (QWidget* w : {static_cast<QWidget*>(previous), static_cast<QWidget*>(next),
                     static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel),
                     static_cast<QWidget*>(heading_), static_cast<QWidget*>(list_)})
    placed_.push_back({w, w->geometry()});
  if (note) {
    placed_.push_back({note, note->geometry()});
    connect(note, &QPushButton::clicked, this, [this] { AddNote(); });
  }
  setMinimumSize(base_size_);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setSizeGripEnabled(true);
  connect(previous, &QPushButton::clicked, this, [this] { Step(-1); });
  connect(next, &QPushButton::clicked, this, [this] { Step(+1); });
  connect(ok, &QPushButton::clicked, this, [this] { done(kViewClosedOk); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(kIdCancel); });

  // The first document is painted last, since ViewPaint needs the heading, the list, the model and
  // the measure. With nothing selected, nothing is painted.
  iItems_ = static_cast<int>(selected_.size());
  if (iItems_ > 0) {
    iItem_ = 1;
    ViewPaint(iItem_);
  }
  list_->setFocus();
}

View::~View() = default;

void View::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Relayout();
}

// Computes each place from the recorded geometry, not the current one, so repeated resizes do not
// add up. When the dialog is 100 wider and 50 taller than its base, the list grows by both, the
// heading widens by 100, Ok and Cancel move by both, and the other buttons move 100 to the right.
void View::Relayout() {
  // A resize that comes before the constructor has recorded the places has nothing to move, and
  // list_ may not be set up yet.
  if (placed_.empty()) return;
  const int dw = std::max(width() - base_size_.width(), 0);
  const int dh = std::max(height() - base_size_.height(), 0);
  for (const auto& [w, r] : placed_) {
    if (w == list_)
      w->setGeometry(r.adjusted(0, 0, dw, dh));
    else if (w == heading_)
      w->setGeometry(r.adjusted(0, 0, dw, 0));
    else if (w->objectName() == QString::number(kIdOk) ||
             w->objectName() == QString::number(kIdCancel))
      w->setGeometry(r.translated(dw, dh));  // Ok and Cancel stay at the bottom
    else
      w->setGeometry(r.translated(dw, 0));
  }
  // A new width breaks the lines again; a change of height only shows more.
  list_->ensurePolished();
  // ViewPaint stores the width it broke the lines to, so the document is read again only when that
  // width differs.
  if (iItem_ > 0 && list_->maximumViewportSize().width() != broken_width_) ViewPaint(iItem_);
}

// Escape and the window's close come through here and so give the same result as the Cancel
// button, not QDialog's own code.
void View::reject() { done(kIdCancel); }

// With 3 documents selected, a step forward from 3 computes 4 and changes nothing.
void View::Step(int delta) {
  int item = iItem_ + delta;
  if (item < 1 || item > iItems_) return;  // no wrap-around
  iItem_ = item;
  ViewPaint(iItem_);
}

// The item must lie in 1 to iItems_; item 2 reads selected_[1].
void View::ViewPaint(int item) {
  std::size_t index = selected_[static_cast<std::size_t>(item - 1)];
  if (index >= folder_.docs().size()) return;  // no such document: keep what is shown
  const DOC& doc = folder_.docs()[index];

  // A line wider than the heading ends in an ellipsis (its padding
  // blanks do not count); the tooltip has it whole.
  QString line = QString::fromStdString(ListingLine(doc, settings_));
  // The catalogue's notes follow the line, and the tooltip has each.
  QString tip = line;
  if (notes_.notes)
    for (const std::string& note : notes_.notes(index)) {
      line += QString::fromUtf8("  \u2022 ") + QString::fromStdString(note);
      tip += "\nNote: " + QString::fromStdString(note);
    }
  QString shown = line;
  if (heading_->fontMetrics().horizontalAdvance(line) > heading_->width()) {
    while (shown.endsWith(' ')) shown.chop(1);
    shown = heading_->fontMetrics().elidedText(shown, Qt::ElideRight, heading_->width());
  }
  heading_->setText(shown);
  heading_->setToolTip(tip);
  setWindowTitle(QString("View Document - %1 of %2").arg(item).arg(iItems_));

  // The client width is the list's less its scroll bar and the text margins.
  list_->ensurePolished();
  broken_width_ = list_->maximumViewportSize().width();
  const int width = broken_width_ - 2 * kTextMargin;
  // Lines are limited in characters and in pixels. A viewport 304 wide leaves 300 for text, and an
  // average character width of 6 then allows 50 characters.
  ViewLimits limits{width / measure_->average_char_width(), static_cast<double>(width)};

  Status s;
  {
    // The scope ends before the message box below, which therefore appears with the normal cursor.
    WaitCursor wait;
    ViewLines lines;
    s = ViewDocumentLines(
        folder_, doc, limits, [this](std::u32string_view line) { return measure_->Width(line); },
        &lines);
    model_->SetLines(std::move(lines));
  }
  if (!s.ok()) ShowMessage(this, s.message());  // the lines read until the error stay
}

// A cancelled or blank input adds nothing. Trimming serves only that test; the note is passed on
// as typed. The repaint afterwards asks for the notes again, so the heading and its tooltip show
// the new one.
void View::AddNote() {
  if (iItem_ < 1 || !notes_.add) return;
  bool ok = false;
  const QString text = QInputDialog::getText(this, "Note", "A note to this document:",
                                             QLineEdit::Normal, QString(), &ok);
  if (!ok || text.trimmed().isEmpty()) return;
  Status s = notes_.add(selected_[static_cast<std::size_t>(iItem_ - 1)], text.toStdString());
  if (!s.ok()) ShowMessage(this, s.message());
  ViewPaint(iItem_);
}

int RunView(QWidget* owner, const Folder& folder, std::vector<std::size_t> selected,
            std::uint16_t settings, QSize* size, const ViewNotes& notes) {
  View view(folder, std::move(selected), settings, owner, notes);
  const QSize least = view.size();
  // Each dimension is raised to the initial size on its own: a remembered 200 x 900 against 500 x
  // 300 opens as 500 x 900.
  if (size && size->isValid()) view.resize(size->expandedTo(least));
  const int result = view.exec();
  // If no size was remembered and the user did not resize, *size stays invalid, and the next call
  // opens at the initial size again.
  if (size && (size->isValid() || view.size() != least)) *size = view.size();
  return result;
}

// The result is kIdCancel also when there is no folder or no selected document, so a caller cannot
// tell these cases from a cancelled view.
int ViewSelectedDocument(QWidget* owner, const Folder* folder, int selected_record,
                         std::uint16_t settings, QSize* size, const ViewNotes& notes) {
  if (!folder) return kIdCancel;
  std::vector<std::size_t> selected;
  if (auto doc = SelectedDocument(selected_record, folder->docs().size())) selected.push_back(*doc);
  if (selected.empty()) return kIdCancel;
  return RunView(owner, *folder, std::move(selected), settings, size, notes);
}

}  // namespace orv::ui
