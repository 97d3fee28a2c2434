// The main window's client area: the open folder as a table of text lines
// in the fixed-pitch font, a header line of column titles and one line per
// document, with both scroll bars and the selection by mouse. The listing
// fills the client area: the last column reaches to its right edge. The
// header's dividers between the titles drag a column wider or narrower (in
// whole cells, kept by the main window); a text that does not fit its
// column ends with "…" and shows whole in a tooltip. Screen readers see
// the listing as a table (listing_accessible.h).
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
#include <QRect>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "foundation/listing_order.h"
#include "shell/listing_columns.h"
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

  // What the listing shows, as screen readers read it: the shown columns,
  // the rows as shown (sorted and filtered), a cell's whole text without
  // the blanks around it, where a cell lies in the viewport (rows out of
  // view lie above or below it), and selecting the document of a row.
  std::vector<ShownColumn> Columns() const;
  int RowCount() const;
  QString CellText(int row, int column) const;
  QRect CellRect(int row, int column) const;
  int SelectedRow() const;
  void SelectRow(int row);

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
  // A header divider was dragged: the state's column widths changed.
  void columnsResized();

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
  bool viewportEvent(QEvent* event) override;

 private:
  void Relayout();
  void SetBar(QScrollBar* bar, int range, int page, int value);
  void OnVerticalAction(int action);
  void OnHorizontalAction(int action);
  QRect LineRect(int k) const;
  ListingState SelectionAsRow() const;
  // The pixel where cell `column` of a line starts, in view.
  double CellX(int column) const;
  // Where shown column `c` of `columns` lies across, in pixels, and how
  // many cells its text may take; the last one reaches the right edge.
  struct Span {
    double left, right;
    int room;
  };
  Span SpanOf(const std::vector<ShownColumn>& columns, std::size_t c) const;
  // The shown column under pixel x, or -1; `divider`: the one whose right
  // edge (a divider) is within reach of x, or -1.
  int ColumnAtX(const std::vector<ShownColumn>& columns, double x, int* divider) const;
  // Window line k's text of column c: the title on the header line.
  std::string LineText(const ShownColumn& column, int k) const;
  void DrawCell(QPainter& p, int k, const ShownColumn& column, const Span& span,
                const std::string& utf8);
  void DrawHeader(QPainter& p, const std::vector<ShownColumn>& columns);
  void Select(SelectionMove move);
  void Changed();         // the rows changed: screen readers are told
  void SelectionMoved();  // so is a new selection

  AppState* state_;
  QFont font_;
  double cell_width_ = 0;
  int ascent_ = 0;
  int cell_height_ = 0;
  int wheel_delta_ = 0;
  QPoint press_;                          // where the left button went down on a line
  std::optional<std::size_t> press_doc_;  // its document, until released or dragged
  int resizing_ = -1;                     // the shown column whose divider is dragged
};

}  // namespace orv::ui
