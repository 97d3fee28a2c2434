/*
 * Draws the open folder as rows of text cells and turns bar, wheel, mouse and key input into
 * changes of the shared ListingState. A scroll or key request goes through the rules of
 * listing_state.h; the result is stored in the state, copied to the bar and followed by a repaint.
 * iSelectedRecord holds a document index while offsets and window lines count rows, so painting
 * and the keys first convert the selection through state_->rows. Painting, hit tests and tooltips
 * share SpanOf, so they agree on where a column lies.
 */
#include "shell/listing_view.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "foundation/cell_text.h"
#include "shell/app_state.h"
#include "shell/listing_accessible.h"

namespace orv::ui {

namespace {

const QColor kBackground(128, 128, 128);  // the window's grey
constexpr int kWheelNotch = 120;          // angleDelta of one notch
constexpr int kLinesPerNotch = 3;

// SliderMove arrives both during a drag and for other moves of the slider, so the two action
// handlers also ask isSliderDown. Actions without a rule of their own become kEndScroll, which
// leaves the offset as it is.
ScrollRequest FromAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      return ScrollRequest::kLineUp;
    case QAbstractSlider::SliderSingleStepAdd:
      return ScrollRequest::kLineDown;
    case QAbstractSlider::SliderPageStepSub:
      return ScrollRequest::kPageUp;
    case QAbstractSlider::SliderPageStepAdd:
      return ScrollRequest::kPageDown;
    case QAbstractSlider::SliderToMinimum:
      return ScrollRequest::kTop;
    case QAbstractSlider::SliderToMaximum:
      return ScrollRequest::kBottom;
    case QAbstractSlider::SliderMove:
      return ScrollRequest::kThumbPosition;
    default:
      return ScrollRequest::kEndScroll;
  }
}

}  // namespace

ListingView::ListingView(AppState* state, QWidget* parent)
    : QAbstractScrollArea(parent), state_(state) {
  ListingAccessible::Install();
  font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The font is measured once, here. Conversions between pixels and cells use these numbers, so a
  // later change of font_ would need them measured again.
  QFontMetricsF fm(font_);
  // Every character of a fixed-pitch font advances by the same width, most
  // often not a whole number of pixels: counting it whole would let the
  // text run past its cells.
  cell_width_ = fm.horizontalAdvance(QLatin1Char('M'));
  cell_height_ = QFontMetrics(font_).height();
  ascent_ = QFontMetrics(font_).ascent();
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);  // the pointer changes over a divider
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
    bar->setRange(0, 0);
    bar->setFocusPolicy(Qt::NoFocus);
    // Dragging the thumb moves only the thumb; the listing follows when
    // it is released.
    bar->setTracking(false);
  }
  // actionTriggered comes after the slider has moved but before the bar takes the new value, which
  // lets the handler still correct the position.
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          &ListingView::OnVerticalAction);
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
          &ListingView::OnHorizontalAction);
  // The action handler ignores moves while the thumb is held, so the release applies them. With
  // tracking off the bar's value lags behind the drag, hence sliderPosition.
  connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
    VerticalRequest(ScrollRequest::kThumbPosition, verticalScrollBar()->sliderPosition());
  });
  // HorizontalScroll has no rule for the thumb and returns the current offset, so letting go puts
  // the thumb back where the listing stands.
  connect(horizontalScrollBar(), &QAbstractSlider::sliderReleased, this,
          [this] { HorizontalRequest(ScrollRequest::kThumbPosition); });
}

void ListingView::Refresh() {
  // The layout comes first, so that the repaint and the screen reader's reset find bars and state
  // already in step.
  Relayout();
  viewport()->update();
  Changed();
}

// Screen readers follow the selection: the selected row's first cell takes
// the focus.
void ListingView::SelectionMoved() {
  if (!QAccessible::isActive()) return;
  auto* table = dynamic_cast<ListingAccessible*>(QAccessible::queryAccessibleInterface(this));
  if (table == nullptr) return;
  QAccessibleEvent selection(this, QAccessible::Selection);
  QAccessible::updateAccessibility(&selection);
  // The focus event is sent just when the view has the keyboard focus; otherwise a selection made
  // from elsewhere would pull the reader away from the widget in use.
  if (QAccessibleInterface* cell = table->cellAt(SelectedRow(), 0); cell && hasFocus()) {
    QAccessibleEvent focus(cell, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
  }
}

void ListingView::Changed() {
  if (QAccessible::isActive())
    if (auto* table = dynamic_cast<ListingAccessible*>(QAccessible::queryAccessibleInterface(this)))
      table->Reset();
}

void ListingView::Relayout() {
  ListingState& s = state_->listing;
  if (!state_->folder_open()) {
    // Empty ranges hide both bars while no folder is open. The offsets in the state are left
    // alone.
    SetBar(verticalScrollBar(), 0, 0, 0);
    SetBar(horizontalScrollBar(), 0, 0, 0);
    return;
  }
  // LayoutListing updates the window size in s, and may set iCharacterOffset to 0, before the bars
  // below are given those numbers.
  ScrollRanges r = LayoutListing(s, viewport()->width(), viewport()->height(), cell_width_,
                                 cell_height_, state_->shown_rows(), LineCells(Columns()));
  SetBar(verticalScrollBar(), r.vertical, s.iWindowLines, s.iLineOffset);
  SetBar(horizontalScrollBar(), r.horizontal, s.iWindowCharacters, s.iCharacterOffset);
}

// The scroll area shows a bar while its range is not empty, and hides it
// when the range is 0..0; it learns of the range by the bar's signal.
void ListingView::SetBar(QScrollBar* bar, int range, int page, int value) {
  // This stands before the blocker on purpose: with the signal blocked, the scroll area would not
  // learn of the new range and the bar would stay shown or hidden as it was.
  if (bar->maximum() != range) bar->setRange(0, range);
  QSignalBlocker block(bar);
  // No line may fit in a very low window; the step is kept at 1 or more.
  bar->setPageStep(std::max(page, 1));
  bar->setValue(value);
}

void ListingView::VerticalRequest(ScrollRequest request, int thumb) {
  ListingState& s = state_->listing;
  s.iLineOffset = VerticalScroll(s, state_->shown_rows(), request, thumb);
  // The offset is already in the state and the repaint is asked for below, so the bar's own
  // signals have nothing to add.
  QSignalBlocker block(verticalScrollBar());
  verticalScrollBar()->setValue(s.iLineOffset);
  viewport()->update();
}

void ListingView::HorizontalRequest(ScrollRequest request) {
  ListingState& s = state_->listing;
  s.iCharacterOffset = HorizontalScroll(s, request);
  QSignalBlocker block(horizontalScrollBar());
  horizontalScrollBar()->setValue(s.iCharacterOffset);
  viewport()->update();
}

// A bar has moved its slider for `action`; the listing's rule decides where
// it ends up. The slider then takes that position as its value.
void ListingView::OnVerticalAction(int action) {
  QScrollBar* bar = verticalScrollBar();
  ScrollRequest request = FromAction(action);
  if (request == ScrollRequest::kThumbPosition && bar->isSliderDown()) return;  // dragging
  ListingState& s = state_->listing;
  // sliderPosition matters for kThumbPosition alone. For the other requests the offset is counted
  // from the state, and the distance the bar moved its slider is dropped.
  s.iLineOffset = VerticalScroll(s, state_->shown_rows(), request, bar->sliderPosition());
  bar->setSliderPosition(s.iLineOffset);
  viewport()->update();
}

void ListingView::OnHorizontalAction(int action) {
  QScrollBar* bar = horizontalScrollBar();
  ScrollRequest request = FromAction(action);
  if (request == ScrollRequest::kThumbPosition && bar->isSliderDown()) return;
  ListingState& s = state_->listing;
  s.iCharacterOffset = HorizontalScroll(s, request);
  bar->setSliderPosition(s.iCharacterOffset);
  viewport()->update();
}

// The whole viewport is painted again instead of moving its pixels, since a vertical move would
// carry the header line along.
void ListingView::scrollContentsBy(int, int) { viewport()->update(); }

// A text cut with "…" shows whole in a tooltip.
bool ListingView::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const int k = LineAt(help->pos().y(), cell_height_);
  // LineText reads a document for lines below the header, so a line without one must be ruled out
  // before the text is asked for.
  const bool on_line = k == 0 || RecordAtLine(state_->listing, state_->folder_open(),
                                              state_->shown_rows(), k) >= 0;
  const std::vector<ShownColumn> columns = Columns();
  int divider = -1;
  const int c = on_line && state_->folder_open() ? ColumnAtX(columns, help->pos().x(), &divider) : -1;
  if (c >= 0) {
    const auto i = static_cast<std::size_t>(c);
    const std::string text = LineText(columns[i], k);
    // This is the same room that DrawCell cuts the text to. For the header the text includes the
    // sort mark, so a title can be too long just because of its arrow.
    if (static_cast<int>(DisplayCells(text)) > SpanOf(columns, i).room) {
      QToolTip::showText(help->globalPos(), QString::fromStdString(text), viewport(),
                         LineRect(k));
      event->accept();
      return true;
    }
  }
  QToolTip::hideText();
  event->ignore();
  return true;
}

int ListingView::RowCount() const { return state_->shown_rows(); }

QString ListingView::CellText(int row, int column) const {
  const std::vector<ShownColumn> columns = Columns();
  if (row < 0 || row >= RowCount() || column < 0 || column >= static_cast<int>(columns.size()))
    return {};
  // The row goes through the sorted and filtered rows to a document index, and the catalogue entry
  // is then looked up by the document's iUDI.
  const DOC& doc = state_->folder->docs()[state_->rows.doc(row)];
  return QString::fromStdString(
             columns[static_cast<std::size_t>(column)].column->text(doc, state_->catalogue.Find(doc.iUDI)))
      .trimmed();
}

QRect ListingView::CellRect(int row, int column) const {
  const std::vector<ShownColumn> columns = Columns();
  if (column < 0 || column >= static_cast<int>(columns.size())) return {};
  Span span = SpanOf(columns, static_cast<std::size_t>(column));
  // The 1 makes place for the header: with offset 10 and a cell 16 high, row 12 starts at pixel
  // 48. The row is not checked against the list.
  const int y = (row - state_->listing.iLineOffset + 1) * cell_height_;
  return QRect(static_cast<int>(span.left), y, static_cast<int>(span.right - span.left),
               cell_height_);
}

int ListingView::SelectedRow() const {
  // The state keeps the document, not the row, so a sort or filter changes the answer without
  // touching the selection.
  const int doc = state_->listing.iSelectedRecord;
  if (doc < 0 || !state_->folder_open()) return -1;
  return state_->rows.RowOf(state_->folder->docs(), static_cast<std::size_t>(doc));
}

void ListingView::SelectRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  ListingState& s = state_->listing;
  s.iSelectedRecord = static_cast<int>(state_->rows.doc(row));
  // OffsetShowing gets the row, not the document index, because iLineOffset counts rows. It does
  // not read the selection in s.
  s.iLineOffset = OffsetShowing(s, RowCount(), row);
  // The state is complete by now, so a receiver of the signal finds the new selection and offset
  // in it.
  emit selectionChosen();
  SelectionMoved();
  QSignalBlocker block(verticalScrollBar());
  verticalScrollBar()->setValue(s.iLineOffset);
  viewport()->update();
}

void ListingView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Relayout();
}

double ListingView::CellX(int column) const {
  // With offset 5 and a cell 7.5 wide, column 20 starts at 112.5. Columns cut off at the left come
  // out negative, and the callers clip or skip them.
  return (column - state_->listing.iCharacterOffset) * cell_width_;
}

// A line reaches across the whole client area, or further when scrolled.
QRect ListingView::LineRect(int k) const {
  // Rounded up, so that a last fraction of a pixel is still covered by a repaint or the highlight.
  const int end = static_cast<int>(std::ceil(CellX(state_->listing.iCharDOC)));
  return QRect(0, k * cell_height_, std::max(end, viewport()->width()), cell_height_);
}

std::vector<ShownColumn> ListingView::Columns() const {
  // The list is built anew on each call, so an index into it, such as resizing_, holds only as
  // long as the same columns are shown.
  return LayOutColumns(state_->wSettings, state_->column_widths, state_->catalogue.has_tags());
}

ListingView::Span ListingView::SpanOf(const std::vector<ShownColumn>& columns,
                                      std::size_t c) const {
  const ShownColumn& col = columns[c];
  Span span{CellX(col.start), CellX(col.start + col.width), col.width};
  // The last column takes the space left over. With a cell 8 wide, a column from pixel 400 to 560
  // in a window of 804 reaches to 804, and its room grows from 20 cells to 50.
  if (c + 1 == columns.size() && span.right < viewport()->width()) {
    span.right = viewport()->width();
    span.room = static_cast<int>(std::floor((span.right - span.left) / cell_width_ + 1e-9));
  }
  // The gap is the blank at the column's start and is not open to text. A column narrower than its
  // gap ends up with a negative room, which DrawCell raises to 0.
  span.room -= col.column->gap;
  return span;
}

int ListingView::ColumnAtX(const std::vector<ShownColumn>& columns, double x,
                           int* divider) const {
  // Half a cell to either side of the edge, but at least 3 pixels, so that a small font still
  // leaves something to grab.
  const double reach = std::max(3.0, cell_width_ / 2);
  int at = -1;
  *divider = -1;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    Span span = SpanOf(columns, c);
    if (x >= span.left && x < span.right) at = static_cast<int>(c);
    // The last column's edge is a divider only where it ends inside the window.
    const bool stretched = c + 1 == columns.size() &&
                           span.right > CellX(columns[c].start + columns[c].width) + 0.5;
    // The loop goes on after a match, so of two dividers within reach the one further right is
    // reported. The column under x is found independently, and both results can be set at once.
    if (!stretched && std::abs(x - span.right) <= reach) *divider = static_cast<int>(c);
  }
  return at;
}

std::string ListingView::LineText(const ShownColumn& column, int k) const {
  if (k == 0) {
    std::string title = column.column->title;
    const SortOrder& order = state_->rows.order();
    // Tags sorts nothing (its entry names the order of addition): no mark.
    if (order.column == column.column->sort && column.column->sort != SortColumn::kAddition)
      title += order.descending ? " \u25BC" : " \u25B2";
    return title;
  }
  // Line k must show a document, as the row is not checked here: paintEvent stops after the last
  // row and viewportEvent asks RecordAtLine first.
  const int row = state_->listing.iLineOffset + k - 1;
  const DOC& doc = state_->folder->docs()[state_->rows.doc(row)];
  return column.column->text(doc, state_->catalogue.Find(doc.iUDI));
}

// Black characters on white, each piece at the cell it starts at
// (cell_text.h): a wide character's glyph from a fallback font may be
// narrower or wider than its two cells, and the columns after it still line
// up. A text longer than its room is cut and ends with "…"; a title sits
// as its column's texts do.
void ListingView::DrawCell(QPainter& p, int k, const ShownColumn& column, const Span& span,
                           const std::string& utf8) {
  const std::string shown = ElidedToCells(utf8, std::max(span.room, 0));
  const int cells = static_cast<int>(DisplayCells(shown));
  // Counted in cells from the line's start, gap included. A right-aligned text of 7 cells in a
  // room of 10 starts 3 cells later.
  int first = column.start + column.column->gap;
  if (column.column->right_aligned)
    first += std::max(span.room - cells, 0);
  const int y = k * cell_height_;
  p.save();
  // The clip keeps a glyph wider than its cells out of the next column. Without the restore at the
  // end, the header's rule and the highlight would be cut to the last cell drawn.
  p.setClipRect(QRectF(span.left, y, span.right - span.left, cell_height_));
  const double right = viewport()->width();
  for (const CellPiece& piece : CellPieces(shown)) {
    const double x = CellX(first + piece.column);
    // Stopping here relies on the pieces coming in order from left to right.
    if (x >= right) break;
    if (CellX(first + piece.column + piece.cells) <= 0) continue;  // scrolled off to the left
    // drawText takes the baseline, not the top of the line, hence the ascent.
    p.drawText(QPointF(x, y + ascent_),
               QString::fromUtf8(piece.text.data(), static_cast<qsizetype>(piece.text.size())));
  }
  p.restore();
}

// The titles over a rule, with a divider after every column but the last.
void ListingView::DrawHeader(QPainter& p, const std::vector<ShownColumn>& columns) {
  const QColor rule = palette().color(QPalette::Mid);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    Span span = SpanOf(columns, c);
    DrawCell(p, 0, columns[c], span, LineText(columns[c], 0));
    if (c + 1 < columns.size()) {
      // In the middle of the blank that starts the next column.
      const double blank = columns[c + 1].column->gap > 0 ? cell_width_ / 2 : 0;
      // With the edge at 160 and a cell 8 wide, the divider stands at 164. Without a blank to
      // stand in, it takes the column's own last pixel, 159.
      const int x = static_cast<int>(std::lround(span.right + blank)) - (blank > 0 ? 0 : 1);
      p.fillRect(QRect(x, 2, 1, cell_height_ - 4), rule);
    }
  }
  p.fillRect(QRect(0, cell_height_ - 1, viewport()->width(), 1), rule);
}

void ListingView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), kBackground);
  ListingState& s = state_->listing;
  // Set again below if the selected row is in view. mousePressEvent reads it to know which line
  // carries the highlight.
  s.iSelectedLine = 0;
  if (!state_->folder_open()) return;

  p.fillRect(viewport()->rect(), Qt::white);
  // The size or the rows may have changed since the last layout, and the loop below needs a
  // current iWindowLines.
  Relayout();
  p.setFont(font_);
  p.setPen(Qt::black);
  const std::vector<ShownColumn> columns = Columns();
  DrawHeader(p, columns);
  const int shown = state_->shown_rows();
  for (int k = 1; k <= s.iWindowLines; ++k) {
    if (s.iLineOffset + k - 1 >= shown) break;
    for (std::size_t c = 0; c < columns.size(); ++c)
      DrawCell(p, k, columns[c], SpanOf(columns, c), LineText(columns[c], k));
  }
  int k = HighlightLine(SelectionAsRow());
  if (k > 0) {
    // Difference with white inverts what is already there, black text on white turning into white
    // on black, so the highlight has to be painted after the text.
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    p.fillRect(LineRect(k), Qt::white);
    s.iSelectedLine = k;
  }
}

// The listing state with the selection given as the row that shows it, as
// the rules of listing_state.h count.
ListingState ListingView::SelectionAsRow() const {
  ListingState s = state_->listing;
  if (s.iSelectedRecord >= 0 && state_->folder_open())
    s.iSelectedRecord =
        state_->rows.RowOfIn(state_->folder->docs(), static_cast<std::size_t>(s.iSelectedRecord),
                             s.iLineOffset, s.iWindowLines);
  return s;
}

void ListingView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  ListingState& s = state_->listing;
  int k = LineAt(static_cast<int>(event->position().y()), cell_height_);
  if (k == 0 && state_->folder_open()) {
    const std::vector<ShownColumn> columns = Columns();
    int divider = -1;
    int at = ColumnAtX(columns, event->position().x(), &divider);
    // Near a divider the pointer is also over a title; the divider wins, so starting to drag it
    // does not sort.
    if (divider >= 0) {
      resizing_ = divider;
    } else if (at >= 0) {
      if (columns[static_cast<std::size_t>(at)].column->sort != SortColumn::kAddition)
        emit headerClicked(columns[static_cast<std::size_t>(at)].column->sort);
    }
    return;
  }
  int row = RecordAtLine(s, state_->folder_open(), state_->shown_rows(), k);
  if (row < 0) return;
  press_ = event->position().toPoint();
  // Kept as a document index, which still names the same document if the rows are sorted or
  // filtered before the drag begins.
  press_doc_ = state_->rows.doc(row);
  // Held in a local because the assignment below, and the repaints after it, overwrite
  // iSelectedLine.
  int old = s.iSelectedLine;
  s.iSelectedRecord = static_cast<int>(*press_doc_);
  emit selectionChosen();
  SelectionMoved();
  s.iSelectedLine = k;
  // The old highlight goes and the new one shows at once.
  if (old > 0) viewport()->repaint(LineRect(old));
  viewport()->repaint(LineRect(k));
}

void ListingView::mouseReleaseEvent(QMouseEvent* event) {
  press_doc_.reset();
  if (resizing_ >= 0) {
    // Cleared before the signal, so a receiver finds the drag finished. Moves during the drag
    // refresh the view; the signal waits for the release.
    resizing_ = -1;
    emit columnsResized();
  }
  event->accept();
}

// A line pressed and dragged further than a click moves: the document goes
// out as a file.
// Over the header, the pointer shows where a divider can be dragged; a
// divider dragged sets its column's width in whole cells.
void ListingView::mouseMoveEvent(QMouseEvent* event) {
  if (resizing_ >= 0) {
    const std::vector<ShownColumn> columns = Columns();
    // The columns are laid out again on each move, and there may be fewer of them than when the
    // button went down.
    if (static_cast<std::size_t>(resizing_) >= columns.size()) return;
    const ShownColumn& col = columns[static_cast<std::size_t>(resizing_)];
    // The width is the distance from the column's left edge, rounded to cells: an edge at 80, the
    // pointer at 205 and a cell of 8 give 15.6, so 16.
    const int width = std::clamp(
        static_cast<int>(std::lround((event->position().x() - CellX(col.start)) / cell_width_)),
        kMinColumnWidth, kMaxColumnWidth);
    // Widths are stored by place in the full column table, which differs from the place among the
    // shown columns when some are hidden.
    const auto index = static_cast<std::size_t>(col.column - ListingColumns().data());
    ColumnWidths& widths = state_->column_widths;
    // A shorter list of widths is filled up with the table's defaults, so that widths[index]
    // exists.
    for (std::size_t i = widths.size(); i < ListingColumns().size(); ++i)
      widths.push_back(ListingColumns()[i].width);
    // Moves within the same cell change nothing and cost no repaint.
    if (widths[index] != width) {
      widths[index] = width;
      Refresh();
    }
    return;
  }
  if (!(event->buttons() & Qt::LeftButton)) {
    int divider = -1;
    const bool on_header = state_->folder_open() &&
                           LineAt(static_cast<int>(event->position().y()), cell_height_) == 0;
    // Wanted here for the divider alone; the column it returns is dropped.
    if (on_header) ColumnAtX(Columns(), event->position().x(), &divider);
    if (divider >= 0)
      viewport()->setCursor(Qt::SplitHCursor);
    else
      viewport()->unsetCursor();
  }
  if (!press_doc_ || !(event->buttons() & Qt::LeftButton)) return;
  // A shorter move still counts as a click, so a slightly unsteady hand does not drag the document
  // out.
  if ((event->position().toPoint() - press_).manhattanLength() < QApplication::startDragDistance())
    return;
  std::size_t doc = *press_doc_;
  // Cleared before the signal, so one press asks for one drag at most, even if the receiver lets
  // further mouse events in.
  press_doc_.reset();
  emit dragOutRequested(doc);
}

void ListingView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit doubleClicked();
}

void ListingView::wheelEvent(QWheelEvent* event) {
  // Fine wheels and touchpads send parts of a notch, which add up here. Three steps of 50 make
  // 150: one notch scrolls three lines and 30 stay for the next event.
  wheel_delta_ += event->angleDelta().y();
  while (wheel_delta_ >= kWheelNotch) {
    for (int i = 0; i < kLinesPerNotch; ++i) VerticalRequest(ScrollRequest::kLineUp);
    wheel_delta_ -= kWheelNotch;
  }
  while (wheel_delta_ <= -kWheelNotch) {
    for (int i = 0; i < kLinesPerNotch; ++i) VerticalRequest(ScrollRequest::kLineDown);
    wheel_delta_ += kWheelNotch;
  }
  event->accept();
}

// The keys move over the rows as shown (sorted and filtered); the
// selection stays a document.
void ListingView::Select(SelectionMove move) {
  ListingState& s = state_->listing;
  const int shown = state_->shown_rows();
  ListingState as_row = s;
  // Needs an open folder, which keyPressEvent has checked. Without a selection the -1 is passed on
  // as it is.
  if (s.iSelectedRecord >= 0)
    as_row.iSelectedRecord =
        state_->rows.RowOf(state_->folder->docs(), static_cast<std::size_t>(s.iSelectedRecord));
  const int row = MoveSelection(as_row, shown, move);
  if (row < 0) return;
  s.iSelectedRecord = static_cast<int>(state_->rows.doc(row));
  // The copy has the same offset and window size as the state. With ten lines from offset 5,
  // moving down from row 14 to 15 gives offset 6.
  s.iLineOffset = OffsetShowing(as_row, shown, row);
  emit selectionChosen();
  SelectionMoved();
  QSignalBlocker block(verticalScrollBar());
  verticalScrollBar()->setValue(s.iLineOffset);
  viewport()->update();
}

void ListingView::keyPressEvent(QKeyEvent* event) {
  // Arrow keys on the numeric pad carry KeypadModifier and are let through. With another modifier
  // the key is ignored, so that it passes to the parent widget.
  if (!state_->folder_open() || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    event->ignore();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Up:
      Select(SelectionMove::kUp);
      break;
    case Qt::Key_Down:
      Select(SelectionMove::kDown);
      break;
    case Qt::Key_PageUp:
      Select(SelectionMove::kPageUp);
      break;
    case Qt::Key_PageDown:
      Select(SelectionMove::kPageDown);
      break;
    case Qt::Key_Home:
      Select(SelectionMove::kFirst);
      break;
    case Qt::Key_End:
      Select(SelectionMove::kLast);
      break;
    case Qt::Key_Left:
      HorizontalRequest(ScrollRequest::kLineUp);
      break;
    case Qt::Key_Right:
      HorizontalRequest(ScrollRequest::kLineDown);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      emit doubleClicked();
      break;
    default:
      event->ignore();
      return;
  }
  event->accept();
}

}  // namespace orv::ui
