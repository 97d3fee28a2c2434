/*
 * Shows the program's messages and questions as modal boxes and returns the user's answer. The
 * public functions differ only in the buttons they ask for and the result they compare with; all
 * of them go through one function, which hands the message to the test sink when one is set and
 * otherwise opens a box.
 */
#include "ui/message_box.h"

#include <QApplication>
#include <QWidget>

namespace orv::ui {

namespace {

// The sink starts as an empty std::function, which tests as false; setting an empty one again
// brings the windows back.
MessageSink& Sink() {
  static MessageSink sink;
  return sink;
}

QMessageBox::Icon ToQt(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kQuestion:
      return QMessageBox::Question;
    case MessageIcon::kExclamation:
      return QMessageBox::Warning;
    case MessageIcon::kInformation:
      return QMessageBox::Information;
    case MessageIcon::kStop:
      return QMessageBox::Critical;
    case MessageIcon::kNone:
      break;
  }
  return QMessageBox::NoIcon;
}

int Run(QWidget* owner, const QString& text, MessageIcon icon, const QString& caption,
        QMessageBox::StandardButtons buttons) {
  if (Sink()) {
    bool first = Sink()(text, icon);
    // The sink's bool becomes the button code that the callers compare with.
    if (buttons & QMessageBox::Yes) return first ? QMessageBox::Yes : QMessageBox::No;
    return first ? QMessageBox::Ok : QMessageBox::Cancel;
  }
  if (!owner) owner = QApplication::activeWindow();
  QMessageBox box(ToQt(icon), caption.isEmpty() ? QApplication::applicationName() : caption, text,
                  buttons, owner);
  box.setObjectName("message");
  return box.exec();
}

}  // namespace

void SetMessageSinkForTesting(MessageSink sink) { Sink() = std::move(sink); }

void ShowMessage(QWidget* owner, const QString& text, MessageIcon icon, const QString& caption) {
  Run(owner, text, icon, caption, QMessageBox::Ok);
}

bool AskOkCancel(QWidget* owner, const QString& text, MessageIcon icon, const QString& caption) {
  return Run(owner, text, icon, caption, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool AskYesNo(QWidget* owner, const QString& text, MessageIcon icon, const QString& caption) {
  return Run(owner, text, icon, caption, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace orv::ui
