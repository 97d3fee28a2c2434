#include "shell/listing_view.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <cmath>

#include "foundation/cell_text.h"
#include "foundation/listing_line.h"
#include "shell/app_state.h"

namespace orv::ui {

namespace {

const QColor kBackground(128, 128, 128);  // the window's grey
constexpr int kWheelNotch = 120;          // angleDelta of one notch
constexpr int kLinesPerNotch = 3;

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
  font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  QFontMetricsF fm(font_);
  // Every character of a fixed-pitch font advances by the same width, most
  // often not a whole number of pixels: counting it whole would let the
  // text run past its cells.
  cell_width_ = fm.horizontalAdvance(QLatin1Char('M'));
  cell_height_ = QFontMetrics(font_).height();
  ascent_ = QFontMetrics(font_).ascent();
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
    bar->setRange(0, 0);
    bar->setFocusPolicy(Qt::NoFocus);
    // Dragging the thumb moves only the thumb; the listing follows when
    // it is released.
    bar->setTracking(false);
  }
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          &ListingView::OnVerticalAction);
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
          &ListingView::OnHorizontalAction);
  connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
    VerticalRequest(ScrollRequest::kThumbPosition, verticalScrollBar()->sliderPosition());
  });
  connect(horizontalScrollBar(), &QAbstractSlider::sliderReleased, this,
          [this] { HorizontalRequest(ScrollRequest::kThumbPosition); });
}

void ListingView::Refresh() {
  Relayout();
  viewport()->update();
}

void ListingView::Relayout() {
  ListingState& s = state_->listing;
  if (!state_->folder_open()) {
    SetBar(verticalScrollBar(), 0, 0, 0);
    SetBar(horizontalScrollBar(), 0, 0, 0);
    return;
  }
  ScrollRanges r = LayoutListing(s, viewport()->width(), viewport()->height(), cell_width_,
                                 cell_height_, state_->shown_rows(), state_->wSettings,
                                 state_->catalogue.Width(state_->folder->docs(), state_->wSettings));
  SetBar(verticalScrollBar(), r.vertical, s.iWindowLines, s.iLineOffset);
  SetBar(horizontalScrollBar(), r.horizontal, s.iWindowCharacters, s.iCharacterOffset);
}

// The scroll area shows a bar while its range is not empty, and hides it
// when the range is 0..0; it learns of the range by the bar's signal.
void ListingView::SetBar(QScrollBar* bar, int range, int page, int value) {
  if (bar->maximum() != range) bar->setRange(0, range);
  QSignalBlocker block(bar);
  bar->setPageStep(std::max(page, 1));
  bar->setValue(value);
}

void ListingView::VerticalRequest(ScrollRequest request, int thumb) {
  ListingState& s = state_->listing;
  s.iLineOffset = VerticalScroll(s, state_->shown_rows(), request, thumb);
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

void ListingView::scrollContentsBy(int, int) { viewport()->update(); }

void ListingView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Relayout();
}

double ListingView::CellX(int column) const {
  return (column - state_->listing.iCharacterOffset) * cell_width_;
}

QRect ListingView::LineRect(int k) const {
  const int end = static_cast<int>(std::ceil(CellX(state_->listing.iCharDOC)));
  return QRect(0, k * cell_height_, std::max(end, 0), cell_height_);
}

// Black characters on white cells, from the left edge of window line k,
// each piece at the cell it starts at (cell_text.h): a wide character's
// glyph from a fallback font may be narrower or wider than its two cells,
// and the columns after it still line up.
void ListingView::DrawLine(QPainter& p, int k, const std::string& utf8) {
  const int cells = static_cast<int>(DisplayCells(utf8));
  if (cells <= state_->listing.iCharacterOffset) return;
  const int y = k * cell_height_;
  p.fillRect(QRect(0, y, static_cast<int>(std::ceil(CellX(cells))), cell_height_), Qt::white);
  const double right = viewport()->width();
  for (const CellPiece& piece : CellPieces(utf8)) {
    const double x = CellX(piece.column);
    if (x >= right) break;
    if (CellX(piece.column + piece.cells) <= 0) continue;  // scrolled off to the left
    p.drawText(QPointF(x, y + ascent_),
               QString::fromUtf8(piece.text.data(), static_cast<qsizetype>(piece.text.size())));
  }
}

void ListingView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), kBackground);
  ListingState& s = state_->listing;
  s.iSelectedLine = 0;
  if (!state_->folder_open()) return;

  Relayout();
  p.setFont(font_);
  p.setPen(Qt::black);
  const std::uint16_t settings = state_->wSettings;
  const ListingRows& rows = state_->rows;
  DrawLine(p, 0, state_->catalogue.Header(settings, rows.order()));
  const DocList& docs = state_->folder->docs();
  const int shown = rows.count(docs);
  for (int k = 1; k <= s.iWindowLines; ++k) {
    int row = s.iLineOffset + k - 1;
    if (row >= shown) break;
    DrawLine(p, k, state_->catalogue.Line(docs[rows.doc(row)], settings));
  }
  int k = HighlightLine(SelectionAsRow());
  if (k > 0) {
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
    int at = static_cast<int>(event->position().x() / std::max(cell_width_, 1.0));
    if (std::optional<SortColumn> c = ColumnAtCharacter(state_->wSettings, at + s.iCharacterOffset))
      emit headerClicked(*c);
    return;
  }
  int row = RecordAtLine(s, state_->folder_open(), state_->shown_rows(), k);
  if (row < 0) return;
  press_ = event->position().toPoint();
  press_doc_ = state_->rows.doc(row);
  int old = s.iSelectedLine;
  s.iSelectedRecord = static_cast<int>(*press_doc_);
  emit selectionChosen();
  s.iSelectedLine = k;
  // The old highlight goes and the new one shows at once.
  if (old > 0) viewport()->repaint(LineRect(old));
  viewport()->repaint(LineRect(k));
}

void ListingView::mouseReleaseEvent(QMouseEvent* event) {
  press_doc_.reset();
  event->accept();
}

// A line pressed and dragged further than a click moves: the document goes
// out as a file.
void ListingView::mouseMoveEvent(QMouseEvent* event) {
  if (!press_doc_ || !(event->buttons() & Qt::LeftButton)) return;
  if ((event->position().toPoint() - press_).manhattanLength() < QApplication::startDragDistance())
    return;
  std::size_t doc = *press_doc_;
  press_doc_.reset();
  emit dragOutRequested(doc);
}

void ListingView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit doubleClicked();
}

void ListingView::wheelEvent(QWheelEvent* event) {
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
  if (s.iSelectedRecord >= 0)
    as_row.iSelectedRecord =
        state_->rows.RowOf(state_->folder->docs(), static_cast<std::size_t>(s.iSelectedRecord));
  const int row = MoveSelection(as_row, shown, move);
  if (row < 0) return;
  s.iSelectedRecord = static_cast<int>(state_->rows.doc(row));
  s.iLineOffset = OffsetShowing(as_row, shown, row);
  emit selectionChosen();
  QSignalBlocker block(verticalScrollBar());
  verticalScrollBar()->setValue(s.iLineOffset);
  viewport()->update();
}

void ListingView::keyPressEvent(QKeyEvent* event) {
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
