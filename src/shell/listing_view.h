// The main window's client area: the open folder as a table of text lines
// in the fixed-pitch font, a header line and one line per document, with
// both scroll bars and the selection by mouse.
//
// The rules (what fits, how far a request scrolls, what a click selects)
// are listing_state.h; this widget measures, paints and passes the bars'
// requests on. Painting formats only the lines in view. The lines are the
// rows of the state's ListingRows (the document list until a sort or a
// filter is used); the header marks the sort column, and a click on a
// title or a line dragged out is handed to the main window by a signal.
// The listing takes the keyboard focus: Up, Down, Page Up, Page Down, Home
// and End move the selection over the rows (the listing scrolls to keep it
// in view), Left and Right scroll across, Enter acts as a double click;
// other keys go on to the main window.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QPoint>
#include <cstddef>
#include <optional>

#include "foundation/listing_order.h"
#include "shell/listing_state.h"

namespace orv {
struct AppState;
}

namespace orv::ui {

class ListingView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // `state` must outlive the view.
  explicit ListingView(AppState* state, QWidget* parent = nullptr);

  // After the folder, the settings word or the offsets changed: the ranges
  // and positions follow and the whole area is repainted.
  void Refresh();

  // The scroll requests of the two bars; the mouse wheel sends three line
  // requests per notch.
  void VerticalRequest(ScrollRequest request, int thumb = 0);
  void HorizontalRequest(ScrollRequest request);

  // The character cell of the fixed-pitch font, in pixels: its exact
  // advance across (a fraction of a pixel counts), its height.
  double cellWidth() const { return cell_width_; }
  int cellHeight() const { return cell_height_; }

 signals:
  // A double click of the left button (the click before it has selected),
  // or Enter.
  void doubleClicked();
  // A click on the header line over a column's title.
  void headerClicked(SortColumn column);
  // A click on a document line has selected its document.
  void selectionChosen();
  // A document line pressed and dragged: document `doc` is to go out.
  void dragOutRequested(std::size_t doc);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void Relayout();
  void SetBar(QScrollBar* bar, int range, int page, int value);
  void OnVerticalAction(int action);
  void OnHorizontalAction(int action);
  QRect LineRect(int k) const;
  ListingState SelectionAsRow() const;
  // The pixel where cell `column` of a line starts, in view.
  double CellX(int column) const;
  void DrawLine(QPainter& p, int k, const std::string& utf8);
  void Select(SelectionMove move);

  AppState* state_;
  QFont font_;
  double cell_width_ = 0;
  int ascent_ = 0;
  int cell_height_ = 0;
  int wheel_delta_ = 0;
  QPoint press_;                          // where the left button went down on a line
  std::optional<std::size_t> press_doc_;  // its document, until released or dragged
};

}  // namespace orv::ui
