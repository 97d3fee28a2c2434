// The help engine of the desktop program: a window of its own that shows a
// help file (HTML) at its index (the top) or at a topic (the anchor
// "topic-N"), and closes when the program no longer needs help. Bare
// names are found beside the program. A missing file is reported here.
// Help opened while a modal dialog runs stays usable beside the dialog.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "shell/help.h"

class QTextBrowser;
class QWidget;

namespace orv::ui {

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

  // The window, or nullptr before a file was shown.
  QTextBrowser* window() const { return browser_.get(); }

 private:
  void Show(const std::string& file, const QString& anchor);
  void KeepUsable(QWidget* modal);

  QString program_dir_;
  std::unique_ptr<QTextBrowser> browser_;
};

}  // namespace orv::ui
