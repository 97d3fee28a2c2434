// What the shell's window tests share: the application object, a help
// engine that records its requests, the captured message boxes, and a way
// to work a modal dialog while it runs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "shell/help.h"
#include "ui/message_box.h"

namespace orv::test {

inline void EnsureApplication() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char name[] = "shell_ui_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
}

class RecordingHelp : public HelpEngine {
 public:
  void Index(const std::string& file) override { requests.push_back("index " + file); }
  void Context(const std::string& file, int topic) override {
    requests.push_back("topic " + file + " " + std::to_string(topic));
  }
  void Quit(const std::string& file) override { requests.push_back("quit " + file); }
  std::vector<std::string> requests;
};

// Every message box shown while this lives, answered with OK.
class CapturedMessages {
 public:
  CapturedMessages() {
    ui::SetMessageSinkForTesting([this](const QString& text, ui::MessageIcon icon) {
      texts.push_back(text.toStdString());
      icons.push_back(icon);
      return answer;
    });
  }
  ~CapturedMessages() { ui::SetMessageSinkForTesting(nullptr); }
  std::vector<std::string> texts;
  std::vector<ui::MessageIcon> icons;
  bool answer = true;  // OK, or false for Cancel
};

// Runs `work` on the modal dialog once it is showing; the caller then
// starts the command that opens it. If `work` does not close the dialog,
// it is cancelled, so a test never hangs.
inline void WhenModal(std::function<void(QDialog*)> work) {
  auto attempt = std::make_shared<std::function<void(int)>>();
  *attempt = [work, attempt](int tries) {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      if (tries < 200) QTimer::singleShot(10, [attempt, tries] { (*attempt)(tries + 1); });
      return;
    }
    work(dialog);
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the dialog stayed open";
      dialog->reject();
    }
  };
  QTimer::singleShot(0, [attempt] { (*attempt)(0); });
}

// Plays one step per modal dialog as it opens, in order. A dialog that
// comes when no step is left is noted and cancelled, so a test never hangs.
class DialogScript {
 public:
  using Step = std::function<void(QDialog*)>;

  DialogScript() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }

  void Then(Step step) { steps_.push_back(std::move(step)); }
  int unexpected() const { return unexpected_; }
  bool done() const { return steps_.empty(); }

 private:
  void Poll() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog->property("scripted").toBool()) return;
    dialog->setProperty("scripted", true);
    if (steps_.empty()) {
      ++unexpected_;
      dialog->reject();
      return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step(dialog);
  }

  QTimer timer_;
  std::deque<Step> steps_;
  int unexpected_ = 0;
};

}  // namespace orv::test
