// Every message the program shows goes through here: a modal box owned by
// `owner` (or the active window), with the application's name as caption
// when the text has none of its own.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace orv::ui {

enum class MessageIcon { kNone, kQuestion, kExclamation, kInformation, kStop };

// Shows `text` with an OK button and waits for it.
void ShowMessage(QWidget* owner, const QString& text, MessageIcon icon = MessageIcon::kQuestion,
                 const QString& caption = {});
inline void ShowMessage(QWidget* owner, const std::string& text,
                        MessageIcon icon = MessageIcon::kQuestion) {
  ShowMessage(owner, QString::fromStdString(text), icon);
}

// The same with OK and Cancel; true when OK was pressed.
bool AskOkCancel(QWidget* owner, const QString& text, MessageIcon icon = MessageIcon::kNone,
                 const QString& caption = {});

// The same with Yes and No; true when Yes was pressed.
bool AskYesNo(QWidget* owner, const QString& text, MessageIcon icon = MessageIcon::kQuestion,
              const QString& caption = {});

// Tests replace the boxes: while a sink is set, every message goes to it
// instead of a window, and its result is the button pressed (true = OK or
// Yes).
using MessageSink = std::function<bool(const QString& text, MessageIcon icon)>;
void SetMessageSinkForTesting(MessageSink sink);

}  // namespace orv::ui
