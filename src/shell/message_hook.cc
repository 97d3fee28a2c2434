/*
 * An event filter on the whole application that catches the help keys pressed in dialogs and
 * passes them to the main window, returning true for each key it has used up.
 */
#include "shell/message_hook.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>

#include "shell/main_window.h"

namespace orv::ui {

namespace {

// Whether `watched` lies in one of the program's dialogs.
bool InDialog(QObject* watched) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) return false;
  QWidget* window = widget->window();
  // A message box is a QDialog as well, so it needs a test of its own to be left out.
  return qobject_cast<QDialog*>(window) != nullptr && qobject_cast<QMessageBox*>(window) == nullptr;
}

}  // namespace

MessageHook::MessageHook(MainWindow* main_window) : main_window_(main_window) {
  qApp->installEventFilter(this);
}

MessageHook::~MessageHook() {
  // qApp is null once the application object is gone.
  if (qApp) qApp->removeEventFilter(this);
}

bool MessageHook::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !InDialog(watched)) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Escape && main_window_->state().help.bHelpContext) {
    main_window_->SetHelpPick(false);
    return true;
  }
  if (key->key() == Qt::Key_F1) {
    if (key->modifiers() & Qt::ShiftModifier) {
      main_window_->SetHelpPick(true);
    } else {
      HelpIndexRequest request(0);
      // sendEvent returns only after delivery, so the request can live on the stack.
      QCoreApplication::sendEvent(main_window_, &request);
    }
    return true;
  }
  return false;
}

}  // namespace orv::ui
