// orv-screenshots DIR: the pictures of the program that its AppStream
// metainfo shows, made by the program itself on Qt's offscreen platform in
// the build: the main window on a folder of letters (main-window.png) and
// the Search box with what it found (search.png), each at the size the
// metainfo gives.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogs/search_dialog.h"
#include "shell/app_state.h"
#include "shell/help_viewer.h"
#include "shell/listing_view.h"
#include "shell/main_window.h"
#include "store/folder.h"
#include "ui/dialog_template.h"

namespace {

struct Letter {
  const char* name;
  const char* to;
  const char* from;
  const char* subject;
  orv::date day;  // day, month, years after 1900
};

// Years count from 1900, so {2, 12, 126} is 2 December 2026. The name becomes a file of that name
// in the temporary directory, so each must differ from the others.
constexpr Letter kLetters[] = {
    {"gas.txt", "Household", "City Gas & Power", "Gas bill for November", {2, 12, 126}},
    {"roof.pdf", "Anna Berger", "Kessler Roofing", "Quote for the roof repairs of the east wing",
     {28, 11, 126}},
    {"garden.eml", "Anna Berger", "Tom Walsh", "Garden fence: the new posts are in", {14, 11, 126}},
    {"tax.pdf", "Anna Berger", "Tax Office", "Tax assessment 2025", {3, 11, 126}},
    {"school.eml", "Anna Berger", "Greenfield School", "Parents' evening on Thursday", {21, 10, 126}},
    {"insure.pdf", "Household", "Northway Insurance", "Your home insurance renewal", {9, 10, 126}},
    {"doctor.txt", "Anna Berger", "Dr. Helen Park", "Appointment confirmed", {30, 9, 126}},
    {"bank.pdf", "Household", "First Savings Bank", "Statement for September", {1, 10, 126}},
    {"lease.docx", "Anna Berger", "Harbour Lettings", "Garage lease, signed copy", {12, 9, 126}},
    {"club.eml", "Anna Berger", "Riverside Rowing Club", "Membership for the new season",
     {25, 8, 126}},
    {"car.pdf", "Household", "Motor Registry", "Vehicle tax reminder", {18, 8, 126}},
    {"water.txt", "Household", "Valley Water", "Water meter reading", {4, 8, 126}},
};

// grab() paints the widget with its children into a pixmap, so the picture takes the widget's own
// size. save() fails when the directory is missing or cannot be written, and the caller turns that
// into the exit code.
bool Save(QWidget* widget, const QString& path) {
  if (widget->grab().save(path, "PNG")) return true;
  std::fprintf(stderr, "orv-screenshots: cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: orv-screenshots DIR\n", stderr);
    return 2;
  }
  // Made first and so destroyed last: the window and its open folder are gone before the directory
  // is removed with everything in it.
  QTemporaryDir home;
  const std::string root = home.path().toStdString();
  // Configuration and data looked up through the XDG variables now come from the temporary
  // directory, not from the settings of the user who runs the build.
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  // QApplication picks its platform when it is constructed, so this has to come before it. The
  // last argument, 1, replaces a value already set.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QApplication::setApplicationName("Orvane");
  const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir().mkpath(out);

  const std::string folder_path = root + "/LETTERS.ORV";
  {
    // The block ends the life of this Folder before the window opens the same file.
    std::unique_ptr<orv::Folder> folder;
    if (!orv::Folder::Create(folder_path, &folder).ok()) return 1;
    for (const Letter& l : kLetters) {
      const std::string path = root + "/" + l.name;
      // A file that cannot be made needs no message here: AddDocument then fails to open it and
      // the program ends with 1.
      if (std::FILE* f = std::fopen(path.c_str(), "w")) {
        // The dots give the letters different sizes, whatever their extension. For gas.txt the
        // sender has 16 characters, so 640 dots follow the subject's 21 characters, and two line
        // feeds make 663 bytes.
        std::fprintf(f, "%s\n%s\n", l.subject, std::string(40 * std::strlen(l.from), '.').c_str());
        std::fclose(f);
      }
      orv::PendingDocument p;
      p.path = path;
      p.to = l.to;
      p.from = l.from;
      p.subject = l.subject;
      p.day = l.day;
      if (!folder->AddDocument(p).ok()) return 1;
    }
  }

  // The window is given a pointer to the help viewer, which must outlive it, hence this order of
  // declaration.
  orv::ui::HelpViewer help;
  orv::ui::MainWindow window(orv::ProfileStore(), &help);
  orv::GetWinIniFile(window.state());
  window.resize(1280, 800);
  window.show();
  window.TakeHandedFolder(folder_path);
  window.state().listing.iSelectedRecord = 2;
  window.RepaintListing();
  // No exec() runs here, so the events that showing and repainting have queued are delivered by
  // hand before the picture is taken.
  QApplication::processEvents();
  bool ok = Save(&window, out + "/main-window.png");

  // A child of the window but on the stack: declared after it, it is destroyed first, so the
  // parent never deletes it. The folder pointer is taken only now that the folder has been handed
  // over.
  orv::ui::Search search(window.state().folder.get(), &window.state().wSettings, &window);
  orv::ui::Control<QLineEdit>(&search, orv::ui::Search::kIdText)->setText("garden");
  search.show();
  search.RunFind();
  QApplication::processEvents();
  // Save stands before ok, so the second picture is tried even when the first one failed.
  ok = Save(&search, out + "/search.png") && ok;
  return ok ? 0 : 1;
}
