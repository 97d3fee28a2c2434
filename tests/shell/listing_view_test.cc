// The listing as a user sees it: what is painted, where the bars are, what
// a click, a bar's request or the wheel does.
#include "shell/listing_view.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QHelpEvent>
#include <QToolTip>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "foundation/listing_line.h"
#include "foundation/settings.h"
#include "shell/app_state.h"
#include "shell/folder_fixture.h"
#include "shell/gui_support.h"
#include "support/temp_files.h"

namespace orv::ui {
namespace {

const QRgb kGrey = qRgb(128, 128, 128);

class ListingViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureApplication();
    setenv("XDG_CONFIG_HOME", dir_.path("config").c_str(), 1);
    state_.profile = ProfileStore(DefaultProfilePath());
    test::MakeFolder(dir_, dir_.path("F.ORV"), 50);
    ASSERT_TRUE(Folder::Open(dir_.path("F.ORV"), &state_.folder).ok());
    view_ = std::make_unique<ListingView>(&state_);
    h_ = view_->cellHeight();
    w_ = view_->cellWidth();
    Resize(200, 21);  // 200 characters, the header and 20 document lines
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
  }

  // A client area of `chars` x `lines` character cells.
  void Resize(int chars, int lines) {
    QScrollBar* v = view_->verticalScrollBar();
    QScrollBar* hbar = view_->horizontalScrollBar();
    // Room for both bars, so that the client area has this size whether
    // they show or not.
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->resize(static_cast<int>(std::ceil(chars * w_)) + v->sizeHint().width() +
                      2 * view_->frameWidth() + 3,
                  lines * h_ + hbar->sizeHint().height() + 2 * view_->frameWidth() + 2);
    Paint();
  }
  QImage Paint() { return view_->viewport()->grab().toImage(); }
  void Click(int line) {
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, QPoint(5, line * h_ + h_ / 2));
  }
  // A pixel inside the last character cell of window line k: white on a
  // plain line, black where the line is inverted.
  QRgb LineEnd(const QImage& image, int k) {
    return image.pixel(static_cast<int>(state_.listing.iCharDOC * w_) - 1, k * h_ + 1);
  }

  test::TempDir dir_;
  AppState state_;
  std::unique_ptr<ListingView> view_;
  int h_ = 0;
  double w_ = 0;  // the font's exact advance
};

TEST_F(ListingViewTest, PaintsTheHeaderAndTheLinesThatFit) {
  QImage image = Paint();
  EXPECT_EQ(state_.listing.iWindowLines, 20);
  EXPECT_EQ(state_.listing.iWindowCharacters, 200);
  EXPECT_EQ(state_.listing.iCharDOC, 126);
  EXPECT_EQ(view_->verticalScrollBar()->maximum(), 50);
  EXPECT_EQ(view_->horizontalScrollBar()->maximum(), 0);
  // White cells under the header and every document line, and white beyond
  // them to the right edge and below the last line: the listing fills the
  // client area.
  for (int k : {0, 1, 20}) EXPECT_EQ(LineEnd(image, k), qRgb(255, 255, 255)) << k;
  EXPECT_EQ(image.pixel(static_cast<int>(std::ceil(126 * w_)) + 2, h_ + 1), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(image.width() - 1, h_ + 1), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(5, 21 * h_ + 1), qRgb(255, 255, 255));
  EXPECT_EQ(state_.listing.iSelectedLine, 0);
}

// The first and last columns of dark (text) pixels in pixel row y, from x
// on; -1 when there are none.
std::pair<int, int> InkColumns(const QImage& image, int y, int from = 0) {
  int first = -1, last = -1;
  for (int x = std::max(from, 0); x < image.width(); ++x)
    if (qGray(image.pixel(x, y)) < 128) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

// Each character at its cell: a column after wide characters (CJK from a
// fallback font, fullwidth letters) starts at the same pixel as after
// plain ones, and a line's text ends inside its white cells and its
// inverted bar.
TEST_F(ListingViewTest, ColumnsLineUpAfterWideCharactersAndTextStaysInItsCells) {
  const std::string to[] = {"Bob", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE",
                            "\xEF\xBC\xAD\xEF\xBD\x89\xEF\xBD\x98", "M\xC3\xBCller"};
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Create(dir_.path("W.ORV"), &folder).ok());
  for (const std::string& t : to) {
    PendingDocument p;
    p.path = dir_.Write("W.TXT", "x");
    p.to = t;
    p.from = "ZZZ";
    p.subject = "Wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww";  // 39 wide letters
    p.day = {22, 12, 126};
    ASSERT_TRUE(folder->AddDocument(p).ok());
  }
  state_.folder = std::move(folder);
  state_.wSettings = settings::kShowTo | settings::kShowFrom | settings::kShowSubject;
  state_.listing = {};
  view_->Refresh();
  QImage image = Paint();
  const int from_column = 1 + 20 + 1;  // " " + To, then " " + From
  const int line_end = static_cast<int>(ListingWidth(state_.wSettings) * w_);
  std::vector<int> starts;
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    const int y = k * h_ + h_ / 2;
    starts.push_back(InkColumns(image, y, static_cast<int>((from_column - 0.5) * w_)).first);
    EXPECT_LT(InkColumns(image, y).second, line_end);
    EXPECT_EQ(image.pixel(line_end - 1, y), qRgb(255, 255, 255));
  }
  EXPECT_GT(starts[0], 0);
  EXPECT_EQ(starts, std::vector<int>(4, starts[0]));

  // The bar covers the whole line, the subject's last letter too.
  state_.listing.iSelectedRecord = 3;
  image = Paint();
  const int y = 4 * h_ + h_ / 2;
  int last_light = -1;
  for (int x = 0; x < image.width(); ++x)
    if (qGray(image.pixel(x, y)) > 200) last_light = x;  // the inverted letters
  EXPECT_GT(last_light, starts[0]);
  EXPECT_LT(last_light, line_end);
  EXPECT_EQ(image.pixel(line_end - 1, y), qRgb(0, 0, 0));
}

TEST_F(ListingViewTest, AClickInvertsTheLineAtOnce) {
  Click(3);
  EXPECT_EQ(state_.listing.iSelectedRecord, 2);
  EXPECT_EQ(state_.listing.iSelectedLine, 3);
  Click(5);
  EXPECT_EQ(state_.listing.iSelectedRecord, 4);
  QImage image = Paint();
  EXPECT_EQ(LineEnd(image, 5), qRgb(0, 0, 0));
  EXPECT_EQ(LineEnd(image, 3), qRgb(255, 255, 255));
  // The header, and the area under the last window line, select nothing.
  Click(0);
  Click(22);
  EXPECT_EQ(state_.listing.iSelectedRecord, 4);
  EXPECT_EQ(state_.listing.iSelectedLine, 5);
}

// Sorted, a line shows another document than its list position: a click
// selects the document shown and inverts its line, a press dragged away asks for the document under
// it, and a title click names its column.
TEST_F(ListingViewTest, ClicksAndDragsNameTheDocumentShownWhenSorted) {
  state_.rows.SetOrder({SortColumn::kId, true});
  state_.rows.Update(state_.folder->docs());
  view_->Refresh();
  Click(3);
  EXPECT_EQ(state_.listing.iSelectedRecord, 47);  // ID 48
  EXPECT_EQ(LineEnd(Paint(), 3), qRgb(0, 0, 0));
  QSignalSpy drags(view_.get(), &ListingView::dragOutRequested);
  QSignalSpy titles(view_.get(), &ListingView::headerClicked);
  const QPoint line4(5, 4 * h_ + h_ / 2);
  QTest::mousePress(view_->viewport(), Qt::LeftButton, {}, line4);
  QTest::mouseMove(view_->viewport(), line4 + QPoint(2, 0));  // a click still
  EXPECT_EQ(drags.count(), 0);
  QTest::mouseMove(view_->viewport(), line4 + QPoint(40, 20));
  QTest::mouseRelease(view_->viewport(), Qt::LeftButton, {}, line4 + QPoint(40, 20));
  ASSERT_EQ(drags.count(), 1);
  EXPECT_EQ(drags[0][0].value<std::size_t>(), 46u);  // ID 47
  QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, QPoint((8 + 13 + 11 + 9 + 3) * w_, 2));
  ASSERT_EQ(titles.count(), 1);
  EXPECT_EQ(titles[0][0].value<SortColumn>(), SortColumn::kTo);
}

TEST_F(ListingViewTest, AClickBelowTheLastDocumentSelectsNothing) {
  view_->VerticalRequest(ScrollRequest::kBottom);
  Paint();
  EXPECT_EQ(state_.listing.iLineOffset, 30);
  Resize(200, 30);  // the offset stays, so lines 21..29 show no document
  Click(10);
  EXPECT_EQ(state_.listing.iSelectedRecord, 39);
  Click(25);
  EXPECT_EQ(state_.listing.iSelectedRecord, 39);
}

TEST_F(ListingViewTest, TheHighlightFollowsScrolling) {
  Click(2);
  ASSERT_EQ(state_.listing.iSelectedRecord, 1);
  QScrollBar* bar = view_->verticalScrollBar();
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(state_.listing.iLineOffset, 20);
  EXPECT_EQ(bar->value(), 20);
  Paint();
  EXPECT_EQ(state_.listing.iSelectedLine, 0);
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(state_.listing.iLineOffset, 0);
  QImage image = Paint();
  EXPECT_EQ(state_.listing.iSelectedLine, 2);
  EXPECT_EQ(LineEnd(image, 2), qRgb(0, 0, 0));
}

TEST_F(ListingViewTest, BarRequestsFollowTheListingRules) {
  QScrollBar* bar = view_->verticalScrollBar();
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(state_.listing.iLineOffset, 30);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(state_.listing.iLineOffset, 30);
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(state_.listing.iLineOffset, 0);
  // Dragging moves the thumb only; releasing it past the end stops at 30.
  bar->setSliderDown(true);
  bar->setSliderPosition(45);
  EXPECT_EQ(state_.listing.iLineOffset, 0);
  bar->setSliderDown(false);
  EXPECT_EQ(state_.listing.iLineOffset, 30);
  EXPECT_EQ(bar->value(), 30);
}

TEST_F(ListingViewTest, ANarrowWindowScrollsAcrossToTheLinesEnd) {
  Resize(100, 21);
  QScrollBar* bar = view_->horizontalScrollBar();
  EXPECT_EQ(bar->maximum(), 126);
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(state_.listing.iCharacterOffset, 26);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(state_.listing.iCharacterOffset, 26);
  // The thumb, released elsewhere, goes back.
  bar->setSliderDown(true);
  bar->setSliderPosition(3);
  bar->setSliderDown(false);
  EXPECT_EQ(state_.listing.iCharacterOffset, 26);
  EXPECT_EQ(bar->value(), 26);
  // Wide again: the offset goes back to 0 and the bar away.
  Resize(200, 21);
  EXPECT_EQ(state_.listing.iCharacterOffset, 0);
  EXPECT_EQ(bar->maximum(), 0);
}

TEST_F(ListingViewTest, TheWheelScrollsThreeLinesPerNotch) {
  auto wheel = [&](int delta) {
    QWheelEvent e(QPointF(5, 5), view_->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                  QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_->viewport(), &e);
  };
  wheel(-120);
  EXPECT_EQ(state_.listing.iLineOffset, 3);
  wheel(-60);
  EXPECT_EQ(state_.listing.iLineOffset, 3);
  wheel(-60);
  EXPECT_EQ(state_.listing.iLineOffset, 6);
  wheel(240);
  EXPECT_EQ(state_.listing.iLineOffset, 0);
}

// Without a mouse: the keys move the selection (50 documents, 20 lines in
// view) and the listing scrolls to keep it in view; Enter is a double click.
TEST_F(ListingViewTest, TheKeyboardMovesTheSelectionAndKeepsItInView) {
  EXPECT_EQ(view_->focusPolicy(), Qt::StrongFocus);
  struct Step {
    Qt::Key key;
    int record, offset;
  } steps[] = {
      {Qt::Key_Down, 0, 0},  {Qt::Key_Down, 1, 0},   {Qt::Key_PageDown, 21, 2},
      {Qt::Key_End, 49, 30}, {Qt::Key_Down, 49, 30}, {Qt::Key_PageUp, 29, 29},
      {Qt::Key_Home, 0, 0},  {Qt::Key_Up, 0, 0},     {Qt::Key_PageDown, 20, 1},
      {Qt::Key_Up, 19, 1},   {Qt::Key_Right, 19, 1},
  };
  for (const Step& s : steps) {
    QTest::keyClick(view_.get(), s.key);
    EXPECT_EQ(state_.listing.iSelectedRecord, s.record) << s.key;
    EXPECT_EQ(state_.listing.iLineOffset, s.offset) << s.key;
    EXPECT_EQ(view_->verticalScrollBar()->value(), s.offset) << s.key;
  }
  Paint();
  EXPECT_EQ(state_.listing.iSelectedLine, 19);  // the inverted line is the selected one
  int double_clicks = 0;
  QObject::connect(view_.get(), &ListingView::doubleClicked, [&] { ++double_clicks; });
  QTest::keyClick(view_.get(), Qt::Key_Return);
  QTest::keyClick(view_.get(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(double_clicks, 2);

  // Sorted by ID descending, the keys walk the rows as shown: the first
  // row is the last document.
  state_.rows.SetOrder({SortColumn::kId, true});
  state_.rows.Update(state_.folder->docs());
  QTest::keyClick(view_.get(), Qt::Key_Home);
  EXPECT_EQ(state_.listing.iSelectedRecord, 49);
  QTest::keyClick(view_.get(), Qt::Key_Down);
  EXPECT_EQ(state_.listing.iSelectedRecord, 48);
  QTest::keyClick(view_.get(), Qt::Key_End);
  EXPECT_EQ(state_.listing.iSelectedRecord, 0);
  state_.rows.SetOrder({});
  state_.rows.Update(state_.folder->docs());
}

TEST_F(ListingViewTest, ABarShowsOnlyWhileItHasARange) {
  view_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto resize = [&](int width, int height) {
    view_->resize(width, height);
    QApplication::processEvents();  // the scroll area lays its bars out
    Paint();
    QApplication::processEvents();
  };
  resize(static_cast<int>(140 * w_), 70 * h_);
  EXPECT_FALSE(view_->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(view_->verticalScrollBar()->isVisible());
  resize(static_cast<int>(80 * w_), 10 * h_);
  EXPECT_TRUE(view_->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(view_->verticalScrollBar()->isVisible());
}

TEST_F(ListingViewTest, WithoutAFolderOnlyGreyAndNoSelection) {
  CloseFolder(state_);
  view_->Refresh();
  QImage image = Paint();
  EXPECT_EQ(image.pixel(1, 1), kGrey);
  EXPECT_EQ(image.pixel(5, h_ + 1), kGrey);
  EXPECT_EQ(view_->verticalScrollBar()->maximum(), 0);
  Click(1);
  EXPECT_EQ(state_.listing.iSelectedRecord, -1);
}

// The header's dividers drag a column in whole cells, never below the
// least width; the columns after it move along, and the drag is reported
// once, when the button is let go.
TEST_F(ListingViewTest, DraggingADividerSetsItsColumnsWidth) {
  QSignalSpy resized(view_.get(), &ListingView::columnsResized);
  QWidget* v = view_->viewport();
  auto drag = [&](double from_cells, double to_cells) {
    const QPoint from(static_cast<int>(from_cells * w_) - 1, h_ / 2);
    QTest::mouseMove(v, from);
    EXPECT_EQ(v->cursor().shape(), Qt::SplitHCursor);
    QTest::mousePress(v, Qt::LeftButton, {}, from);
    QTest::mouseMove(v, QPoint(static_cast<int>(to_cells * w_), h_ / 2));
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(static_cast<int>(to_cells * w_), h_ / 2));
  };
  drag(8, 12);  // the divider after ID
  EXPECT_EQ(state_.column_widths[0], 12);
  EXPECT_EQ(state_.listing.iCharDOC, 130);
  EXPECT_EQ(resized.count(), 1);
  drag(12 + 13, 13);  // Name dragged to one cell
  EXPECT_EQ(state_.column_widths[1], kMinColumnWidth);
  EXPECT_EQ(state_.listing.iCharDOC, 126 + 4 - 13 + kMinColumnWidth);
  EXPECT_EQ(resized.count(), 2);
  // Away from a divider the pointer is an arrow and a click sorts.
  QTest::mouseMove(v, QPoint(static_cast<int>(3 * w_), h_ / 2));
  EXPECT_EQ(v->cursor().shape(), Qt::ArrowCursor);
}

// A text cut to its column shows whole in a tooltip; one that fits shows
// none.
TEST_F(ListingViewTest, ACutTextShowsWholeInATooltip) {
  const std::string subject = "Subject 3";
  state_.wSettings = settings::kShowTo | settings::kShowSubject;
  state_.column_widths[5 - 1] = 4;  // To: " To " cut to three cells
  view_->Refresh();
  Paint();
  auto tip = [&](double cells, int k) {
    const QPoint at(static_cast<int>(cells * w_), k * h_ + h_ / 2);
    QHelpEvent e(QEvent::ToolTip, at, view_->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view_->viewport(), &e);
    return e.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tip(2, 3), "To 3");
  EXPECT_EQ(tip(8, 3), "");  // the subject fits
  EXPECT_EQ(tip(2, 0), "");  // so does the title
}

// Screen readers read the listing as a table of the rows as shown: the
// shown columns with their titles, the cells' text, the selection.
TEST_F(ListingViewTest, AssistiveTechnologyReadsATable) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(view_.get());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Table);
  QAccessibleTableInterface* table = a->tableInterface();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rowCount(), 50);
  EXPECT_EQ(table->columnCount(), 7);
  QStringList titles;
  for (int c = 0; c < table->columnCount(); ++c) titles << table->columnDescription(c);
  EXPECT_EQ(titles, QStringList({"ID", "Name", "Size", "Date", "To", "From", "Subject"}));
  EXPECT_EQ(a->childCount(), 350);
  struct Cell {
    int row, column;
    QString text;
  } cells[] = {{0, 0, "1"}, {2, 4, "To 3"}, {49, 6, "Subject 50"}, {0, 3, "3/ 2/1992"}};
  for (const Cell& c : cells) {
    QAccessibleInterface* cell = table->cellAt(c.row, c.column);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), c.text) << c.row << "," << c.column;
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(a->indexOfChild(cell), c.row * 7 + c.column);
  }
  EXPECT_EQ(table->cellAt(50, 0), nullptr);

  EXPECT_TRUE(table->selectedRows().isEmpty());
  Click(3);
  EXPECT_EQ(table->selectedRows(), QList<int>{2});
  EXPECT_TRUE(table->cellAt(2, 1)->state().selected);
  // Sorted and narrowed to two columns, the table follows what is shown.
  state_.wSettings = settings::kShowId | settings::kShowSubject;
  state_.rows.SetOrder({SortColumn::kId, true});
  state_.rows.Update(state_.folder->docs());
  view_->Refresh();
  EXPECT_EQ(table->columnCount(), 2);
  EXPECT_EQ(table->columnDescription(1), "Subject");
  EXPECT_EQ(table->cellAt(0, 1)->text(QAccessible::Name), "Subject 50");
  EXPECT_EQ(table->selectedRows(), QList<int>{47});
  EXPECT_TRUE(table->selectRow(0));
  EXPECT_EQ(state_.listing.iSelectedRecord, 49);
  state_.rows.SetOrder({});
  state_.rows.Update(state_.folder->docs());
}

}  // namespace
}  // namespace orv::ui
