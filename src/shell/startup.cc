#include "shell/startup.h"

#include <QApplication>
#include <QFile>
#include <optional>

#include "reader/recognition.h"
#include "shell/command_line.h"
#include "shell/help_viewer.h"
#include "shell/main_window.h"
#include "shell/single_instance.h"
#include "ui/message_box.h"

namespace orv::ui {

std::unique_ptr<MainWindow> StartUp(StartupOptions options) {
  // A malformed value is passed over: the default holds.
  SetRecognitionLanguages(
      options.profile.ReadKey(profile_key::kSection, profile_key::kRecognitionLanguages)
          .value_or(""));
  auto window = std::make_unique<MainWindow>(std::move(options.profile), options.help);
  AppState& state = window->state();
  if (!window->helpCursor())
    ShowMessage(window.get(), QString("Failed to load HelpCurosr"), MessageIcon::kNone);

  GetWinIniFile(state);
  const std::string first = options.command_line.empty() ? state.zsOpenName : options.command_line;
  window->ShowOpenStatus(OpenStartupFolder(state, options.command_line), first);
  // A folder named on the command line was opened by the user; the default
  // folder opened again at each start was not.
  if (!options.command_line.empty() && state.folder_open()) window->NoteOpenedFolder();
  window->FolderChanged();
  MakeHelpPathName(options.program_path, &state.help);
  OpenHelpIndex(state.help, window->help(), kStartupHelpFile);
  // Read again: after a command-line folder failed, zsOpenName is the
  // profile's default folder once more.
  GetWinIniFile(state);

  window->UpdateTitle();
  window->RepaintListing();
  window->PlaceAtStart();
  window->showNormal();
  return window;
}

int RunOrv(int argc, char** argv) {
  // Help, the version and a misused command line need no display.
  OrvArguments arguments = ParseOrvArguments(argc, argv);
  if (std::optional<int> status = AnswerWithoutWindow(arguments)) return *status;
  // Qt sees the arguments before "--" and takes its own options out of them.
  int qt_argc = arguments.qt_argc;
  QApplication app(qt_argc, argv);
  QApplication::setApplicationName("Orvane");
  QGuiApplication::setDesktopFileName("org.orvane.Orvane");
  QApplication::setQuitOnLastWindowClosed(false);

  SingleInstance instance;
  if (!instance.TryLock()) {
    ShowMessage(nullptr, QString("ORV already running"), MessageIcon::kExclamation);
    return 0;
  }
  HelpViewer help;
  StartupOptions options;
  options.command_line = arguments.folder;
  options.help = &help;
  options.program_path = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
  std::unique_ptr<MainWindow> window = StartUp(std::move(options));
  help.Raise();  // the start-up help in front of the window
  int code = app.exec();
  window->EndProgram();
  window.reset();
  return code;
}

}  // namespace orv::ui
