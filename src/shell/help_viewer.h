// The help engine of the desktop program: a window of its own that shows a
// help file (HTML) at its index (the top) or at a topic (the anchor
// "topic-N"), and closes when the program no longer needs help or on
// Escape. Its title names what it shows ("Orvane Help – Getting started",
// "Orvane Help – New Folder"). The start-up help has "Show at start-up".
// Bare names are found beside the program. A missing file is reported
// here. Help opened while a modal dialog runs stays usable beside the
// dialog.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "shell/help.h"

class QCheckBox;
class QTextBrowser;
class QWidget;

namespace orv::ui {

// The name of what a help file shows, for the window's title: the topic's
// heading, else the file's own name for its index ("Getting started").
QString HelpTopicTitle(const std::string& file, const QString& heading);

class HelpViewer : public HelpEngine {
 public:
  // `program_dir` empty: the directory of the running program.
  explicit HelpViewer(QString program_dir = {});
  ~HelpViewer() override;

  void Index(const std::string& file) override;
  void Context(const std::string& file, int topic) override;
  void Quit(const std::string& file) override;

  // Puts the help window, when it shows, in front of the others.
  void Raise();

  // "Show at start-up" starts as `shown`; `changed` is told each time it
  // is ticked or unticked.
  void SetStartupChoice(bool shown, std::function<void(bool)> changed);

  // The text of the window, or nullptr before a file was shown.
  QTextBrowser* window() const { return browser_; }
  // The whole window.
  QWidget* frame() const { return frame_.get(); }
  // "Show at start-up", shown with the start-up help only.
  QCheckBox* startupChoice() const { return startup_; }

 private:
  void Make();
  void Show(const std::string& file, const QString& anchor);
  void KeepUsable(QWidget* modal);

  QString program_dir_;
  std::unique_ptr<QWidget> frame_;
  QTextBrowser* browser_ = nullptr;  // in frame_
  QCheckBox* startup_ = nullptr;     // in frame_
  bool startup_shown_ = true;
  std::function<void(bool)> startup_changed_;
};

}  // namespace orv::ui
