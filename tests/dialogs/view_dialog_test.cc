#include "dialogs/view_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>

#include "foundation/listing_line.h"
#include "foundation/settings.h"
#include "retrieval/view_document.h"
#include "dialogs/view_measure.h"
#include "ui/dialog_template.h"
#include "ui/message_box.h"

namespace orv::ui {
namespace {

// The application lives until the process ends: destroying it among the
// other statics at exit would outlive parts of Qt it needs.
void App() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char name[] = "view_dialog_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// A folder with the documents a test adds, in a temporary directory.
class ViewDialogTest : public ::testing::Test {
 protected:
  ViewDialogTest() {
    App();
    root_ = QDir(dir_.path()).canonicalPath().toStdString();
    FolderOptions options;
    options.volumes = [this](const std::string&) {
      return std::optional<VolumeInfo>(VolumeInfo{"ARCHIVE1", root_});
    };
    Status s = Folder::Create(root_ + "/TEST.ORV", &folder_, options);
    EXPECT_TRUE(s.ok()) << s.message();
  }

  void Add(const std::string& name, const std::string& bytes, bool external = false) {
    PendingDocument doc;
    doc.path = root_ + "/" + name;
    std::ofstream(doc.path, std::ios::binary) << bytes;
    doc.subject = name;
    doc.day = {7, 3, 92};
    doc.external = external;
    Status s = folder_->AddDocument(doc);
    ASSERT_TRUE(s.ok()) << s.message();
  }

  static std::vector<std::string> LinesOf(const View& view) {
    auto* model = Control<QListView>(&view, kIdViewLines)->model();
    std::vector<std::string> rows;
    for (int r = 0; r < model->rowCount(); ++r)
      rows.push_back(model->index(r, 0).data().toString().toStdString());
    return rows;
  }

  static void Click(const View& view, int id) { Control<QPushButton>(&view, id)->click(); }

  // Runs `act` once the dialog's modal loop runs.
  static int Exec(View& view, std::function<void()> act) {
    QTimer::singleShot(0, &view, std::move(act));
    return view.exec();
  }

  QTemporaryDir dir_;
  std::string root_;
  std::unique_ptr<Folder> folder_;
};

using Rows = std::vector<std::string>;

TEST_F(ViewDialogTest, StepsThroughTheListWithoutWrapping) {
  Add("LETTER.TXT", "Dear Sir,\r\n\r\nThank you.\r\n");
  Add("LETTER.DOC", "kept on a disk", true);
  Add("EMPTY.TXT", "");
  const std::uint16_t columns = settings::kShowId | settings::kShowSubject;
  View view(*folder_, {0, 1, 2}, columns);

  struct Shown {
    const char* title;
    std::size_t doc;
    Rows rows;
  };
  const Shown first{"View Document - 1 of 3", 0, {"Dear Sir,", "Thank you."}};
  const Shown second{"View Document - 2 of 3", 1, {kViewExternalLine, "ARCHIVE1\\\\"}};
  const Shown third{"View Document - 3 of 3", 2, {kViewDeletedLine}};
  auto expect = [&](const Shown& s, const char* step) {
    EXPECT_EQ(view.windowTitle().toStdString(), s.title) << step;
    EXPECT_EQ(Control<QLabel>(&view, kIdViewHeading)->text().toStdString(),
              ListingLine(folder_->docs()[s.doc], columns))
        << step;
    EXPECT_EQ(LinesOf(view), s.rows) << step;
  };
  expect(first, "start");
  Click(view, kIdViewPrevious);
  expect(first, "<< at the first");
  Click(view, kIdViewNext);
  expect(second, ">>");
  Click(view, kIdViewNext);
  expect(third, ">> twice");
  Click(view, kIdViewNext);
  expect(third, ">> at the last");
  Click(view, kIdViewPrevious);
  expect(second, "<<");
}

// With every column the line is wider than the heading: it ends in an
// ellipsis after the text, not after the padding, and the tooltip has it.
TEST_F(ViewDialogTest, AHeadingTooWideEndsInAnEllipsis) {
  PendingDocument doc;
  doc.path = root_ + "/LETTER.TXT";
  std::ofstream(doc.path) << "Hello";
  doc.to = "Mary Brown";
  doc.from = "Tom Baker";
  doc.subject = "Meeting on Tuesday at ten";
  ASSERT_TRUE(folder_->AddDocument(doc).ok());
  View view(*folder_, {0}, settings::kAll);
  auto* heading = Control<QLabel>(&view, kIdViewHeading);
  const QString line = QString::fromStdString(ListingLine(folder_->docs()[0], settings::kAll));
  EXPECT_EQ(heading->toolTip(), line);
  EXPECT_TRUE(heading->text().endsWith(QChar(0x2026))) << heading->text().toStdString();
  EXPECT_FALSE(heading->text().chopped(1).endsWith(' '));
  EXPECT_TRUE(line.startsWith(heading->text().chopped(1)));
  EXPECT_LE(heading->fontMetrics().horizontalAdvance(heading->text()), heading->width());
}

// The viewer can be made larger: the list grows, the buttons keep to the
// edges, and the lines are broken again, fewer and longer, each fitting the
// new width. RunView hands the size back for the next start.
TEST_F(ViewDialogTest, ResizingBreaksTheLinesAgainForTheNewWidth) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Willow wax and the wombat went walking. ";
  Add("LETTER.TXT", text);
  auto* view = new View(*folder_, {0}, settings::kAll);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  auto* list = Control<QListView>(view, kIdViewLines);
  auto* ok = Control<QPushButton>(view, kIdOk);
  const QSize least = view->size();
  EXPECT_EQ(view->minimumSize(), least);
  const QRect list_before = list->geometry(), ok_before = ok->geometry();
  const std::size_t rows_before = LinesOf(*view).size();

  view->resize(least + QSize(400, 150));
  EXPECT_EQ(list->geometry(), list_before.adjusted(0, 0, 400, 150));
  EXPECT_EQ(ok->geometry(), ok_before.translated(400, 150));
  const Rows rows = LinesOf(*view);
  EXPECT_LT(rows.size(), rows_before);
  QFontMetricsF metrics(list->font());
  const double width = list->maximumViewportSize().width() - 4;
  double widest = 0;
  for (const std::string& row : rows) {
    const double w = metrics.horizontalAdvance(QString::fromStdString(row));
    EXPECT_LE(w, width) << row;
    widest = std::max(widest, w);
  }
  EXPECT_GT(widest, list_before.width());  // the lines use the new width
  delete view;

  QSize size = least + QSize(400, 150);
  QSize shown;
  QTimer::singleShot(0, [&] {
    auto* v = qobject_cast<View*>(QApplication::activeModalWidget());
    ASSERT_NE(v, nullptr);
    shown = v->size();
    v->resize(shown + QSize(10, 20));
    Click(*v, kIdOk);
  });
  EXPECT_EQ(RunView(nullptr, *folder_, {0}, settings::kAll, &size), 0);
  EXPECT_EQ(shown, least + QSize(400, 150));
  EXPECT_EQ(size, least + QSize(410, 170));
}

TEST_F(ViewDialogTest, OneDocumentStepsNowhere) {
  Add("LETTER.TXT", "Hello");
  View view(*folder_, {0}, settings::kAll);
  Click(view, kIdViewNext);
  Click(view, kIdViewPrevious);
  EXPECT_EQ(view.windowTitle(), "View Document - 1 of 1");
  EXPECT_EQ(view.item(), 1);
}

TEST_F(ViewDialogTest, OkEndsWithZeroCancelAndEscapeWith9992) {
  Add("LETTER.TXT", "Hello");
  struct Case {
    const char* name;
    std::function<void(View&)> act;
    int result;
  } cases[] = {
      {"Ok", [](View& v) { Click(v, kIdOk); }, 0},
      {"Enter", [](View& v) { QTest::keyClick(&v, Qt::Key_Return); }, 0},
      {"Cancel", [](View& v) { Click(v, kIdCancel); }, 9992},
      {"Escape", [](View& v) { QTest::keyClick(&v, Qt::Key_Escape); }, 9992},
      {"Close", [](View& v) { v.close(); }, 9992},
  };
  for (const Case& c : cases) {
    View view(*folder_, {0}, settings::kAll);
    EXPECT_EQ(Exec(view, [&] { c.act(view); }), c.result) << c.name;
  }
}

// Every line fits the list box as it is shown, holds no more characters
// than the box's average-width characters, and nothing but the white
// space at the breaks is lost.
TEST_F(ViewDialogTest, LinesFitTheListBox) {
  std::string text;
  for (int i = 0; i < 60; ++i)
    text +=
        "WWW Willow, mmm. Wax iii lit fill the WOMBAT M\xC3\xBCller \xE2\x82\xAC"
        "5 ";
  text += "\r\nSupercalifragilisticexpialidocious-and-more-words-glued-together.\r\n";
  Add("LETTER.TXT", text);
  View view(*folder_, {0}, settings::kAll);
  view.show();
  auto* list = Control<QListView>(&view, kIdViewLines);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // The width the lines were broken to is the one the list shows.
  ASSERT_EQ(list->viewport()->width(), list->maximumViewportSize().width());

  const double width = list->viewport()->width() - 4;
  const int limit = static_cast<int>(width) / QFontMetrics(list->font()).averageCharWidth();
  QFontMetricsF metrics(list->font());
  QString shown;
  for (const std::string& row : LinesOf(view)) {
    QString line = QString::fromStdString(row);
    EXPECT_LE(metrics.horizontalAdvance(line), width) << row;
    EXPECT_LE(line.size(), limit) << row;
    shown += line;
  }
  QString original = QString::fromStdString(text);
  original.remove(QRegularExpression("[ \r\n]"));
  EXPECT_EQ(shown.remove(' '), original);
}

TEST_F(ViewDialogTest, CachedAdvancesMeasureAsWholeLines) {
  FontLineMeasure measure(ViewListFont(QApplication::font()));
  QFontMetricsF metrics(ViewListFont(QApplication::font()));
  const char32_t* lines[] = {U"AVAWAY To Ta fi fl ffi", U"WWWWWWWWWW iiiii",
                             U"M\u00fcller \u201cDear\u201d \u20ac5",
                             U"e\u0301te\u0301 \u4e2d\u6587", U"tab\there"};
  for (const char32_t* line : lines) {
    std::u32string_view view(line);
    QString text = QString::fromUcs4(view.data(), static_cast<qsizetype>(view.size()));
    text.replace('\t', ' ');
    EXPECT_NEAR(measure.Width(view), metrics.horizontalAdvance(text), 0.5) << text.toStdString();
  }
}

TEST_F(ViewDialogTest, ViewSelectedDocumentNeedsAFolderAndADocument) {
  EXPECT_EQ(ViewSelectedDocument(nullptr, nullptr, -1, settings::kAll), 9992);
  EXPECT_EQ(ViewSelectedDocument(nullptr, folder_.get(), -1, settings::kAll), 9992);  // empty
  Add("ONE.TXT", "one");
  Add("TWO.TXT", "two");
  struct Case {
    int selected;
    const char* first_row;
  } cases[] = {{-1, "one"}, {0, "one"}, {1, "two"}};
  for (const Case& c : cases) {
    std::string row;
    QTimer::singleShot(0, [&] {
      auto* view = qobject_cast<View*>(QApplication::activeModalWidget());
      ASSERT_NE(view, nullptr);
      row = LinesOf(*view).at(0);
      Click(*view, kIdOk);
    });
    EXPECT_EQ(ViewSelectedDocument(nullptr, folder_.get(), c.selected, settings::kAll), 0);
    EXPECT_EQ(row, c.first_row) << c.selected;
  }
  EXPECT_EQ(ViewSelectedDocument(nullptr, folder_.get(), 2, settings::kAll), 9992);
}

// The catalogue's notes follow the heading's line; "Note..." adds one
// through the window's hook and shows it at once.
TEST_F(ViewDialogTest, NotesShownAndAdded) {
  Add("A.TXT", "Dear Sir,\r\n");
  std::vector<std::string> notes{"paid on 3 April"};
  ViewNotes hooks;
  hooks.notes = [&](std::size_t) { return notes; };
  hooks.add = [&](std::size_t doc, const std::string& text) {
    EXPECT_EQ(doc, 0u);
    notes.push_back(text);
    return Status::Ok();
  };
  View view(*folder_, {0}, settings::kAll, nullptr, hooks);
  auto* heading = Control<QLabel>(&view, kIdViewHeading);
  EXPECT_NE(heading->toolTip().toStdString().find("\nNote: paid on 3 April"), std::string::npos);
  QTimer::singleShot(0, [] {
    auto* input = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(input, nullptr);
    input->findChild<QLineEdit*>()->setText("sent to the accountant");
    input->accept();
  });
  Click(view, kIdViewNote);
  EXPECT_EQ(notes.size(), 2u);
  EXPECT_NE(heading->toolTip().toStdString().find("\nNote: sent to the accountant"),
            std::string::npos);
  // Without the hooks there is no such button.
  View plain(*folder_, {0}, settings::kAll);
  EXPECT_EQ(plain.findChild<QPushButton*>(QString::number(kIdViewNote)), nullptr);
}

}  // namespace
}  // namespace orv::ui
