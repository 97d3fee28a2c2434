#include "shell/startup.h"

#include <QApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "reader/recognition.h"
#include "shell/command_line.h"
#include "shell/help_viewer.h"
#include "shell/main_window.h"
#include "shell/single_instance.h"
#include "shell/window_profile.h"
#include "ui/message_box.h"

namespace orv::ui {

std::string MissingFolderText(const std::string& name) {
  return "There is no folder " + name + ". Make a new, empty one?";
}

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
  Status opened;
  if (!StartupFolderMissing(options.command_line))
    opened = OpenStartupFolder(state, options.command_line);
  else if (AskYesNo(window.get(), QString::fromStdString(MissingFolderText(options.command_line))))
    opened = CreateStartupFolder(state, options.command_line);
  window->ShowOpenStatus(opened, first);
  // A folder named on the command line was opened by the user; the default
  // folder opened again at each start was not.
  if (!options.command_line.empty() && state.folder_open()) window->NoteOpenedFolder();
  window->FolderChanged();
  MakeHelpPathName(options.program_path, &state.help);
  if (ReadShowStartupHelp(state.profile))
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
  if (std::optional<std::string> text =
          MissingDisplayText(arguments.platform, std::getenv("QT_QPA_PLATFORM"),
                             std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) {
    std::fputs(text->c_str(), stderr);
    return 1;
  }
  // Qt sees the arguments before "--" and takes its own options out of them.
  int qt_argc = arguments.qt_argc;
  QApplication app(qt_argc, argv);
  QApplication::setApplicationName("Orvane");
  QGuiApplication::setDesktopFileName("org.orvane.Orvane");
  QApplication::setQuitOnLastWindowClosed(false);

  SingleInstance instance;
  if (!instance.TryLock()) {
    // The running copy opens the folder and comes to the front.
    if (HandFolderToRunningCopy(arguments.folder)) return 0;
    ShowMessage(nullptr, QString("ORV already running"), MessageIcon::kExclamation);
    return 0;
  }
  HelpViewer help;
  StartupOptions options;
  options.command_line = arguments.folder;
  options.help = &help;
  options.program_path = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
  std::unique_ptr<MainWindow> window = StartUp(std::move(options));
  MainWindow* shown = window.get();
  help.SetStartupChoice(ReadShowStartupHelp(shown->state().profile), [shown](bool on) {
    shown->ShowStatus(WriteShowStartupHelp(shown->state().profile, on));
  });
  FolderHandoff handoff([shown](const std::string& folder) { shown->TakeHandedFolder(folder); });
  handoff.Listen();  // without it a second copy says "ORV already running"
  help.Raise();  // the start-up help in front of the window
  int code = app.exec();
  window->EndProgram();
  window.reset();
  return code;
}

}  // namespace orv::ui
