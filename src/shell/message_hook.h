// MessageHook: the key filter of the program's dialogs. Installed on the
// application for the whole run, it sees every key press in a dialog
// before the dialog does:
//
//   Escape while help-pick mode is on   the mode ends; the dialog does not see it
//   Shift+F1                            help-pick mode starts; the dialog does not see it
//   F1                                  the help-index request goes to the main
//                                       window; the dialog does not see it
//
// Everything else reaches the dialog as usual, Escape with the mode off too
// (the dialog takes it as Cancel). Windows that are not dialogs (the main
// window, the help window) and message boxes are left alone.
#pragma once

#include <QEvent>
#include <QObject>

namespace orv::ui {

class MainWindow;

// The main window's help-index request: with parameter 0 it opens the index
// of the program's help; other parameters are ignored.
class HelpIndexRequest : public QEvent {
 public:
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 1);

  explicit HelpIndexRequest(int param = 0) : QEvent(kType), param_(param) {}
  int param() const { return param_; }

 private:
  int param_;
};

class MessageHook : public QObject {
 public:
  // Installs the filter on the application; `main_window` (the window the
  // requests go to, and the owner of help-pick mode) must outlive it.
  // Destroying the hook removes the filter.
  explicit MessageHook(MainWindow* main_window);
  ~MessageHook() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MainWindow* main_window_;
};

}  // namespace orv::ui
