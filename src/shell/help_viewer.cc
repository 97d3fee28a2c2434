#include "shell/help_viewer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

#include "resources/message_box.h"

namespace orv::ui {

HelpViewer::HelpViewer(QString program_dir) : program_dir_(std::move(program_dir)) {
  if (program_dir_.isEmpty()) program_dir_ = QCoreApplication::applicationDirPath();
}

HelpViewer::~HelpViewer() = default;

void HelpViewer::Index(const std::string& file) { Show(file, {}); }

void HelpViewer::Context(const std::string& file, int topic) {
  Show(file, "topic-" + QString::number(topic));
}

void HelpViewer::Quit(const std::string& file) {
  if (browser_ && file == shown_) browser_->close();
}

void HelpViewer::Raise() {
  if (browser_ && browser_->isVisible()) {
    browser_->raise();
    browser_->activateWindow();
  }
}

void HelpViewer::Show(const std::string& file, const QString& anchor) {
  QString path = QFile::decodeName(
      HelpFileLocation(file, QFile::encodeName(program_dir_).toStdString()).c_str());
  if (!QFileInfo(path).isReadable()) {
    ShowMessage(nullptr, "Cannot find the help file " + path, MessageIcon::kExclamation);
    return;
  }
  if (!browser_) {
    browser_ = std::make_unique<QTextBrowser>();
    browser_->setObjectName("help");
    browser_->setOpenExternalLinks(false);
    browser_->resize(640, 480);
  }
  QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
  if (!anchor.isEmpty()) url.setFragment(anchor);
  // The help files are HTML whatever their names' endings say.
  browser_->setSource(url, QTextDocument::HtmlResource);
  browser_->setWindowTitle("Orvane Help - " + QFileInfo(path).fileName());
  shown_ = file;
  browser_->show();
  browser_->raise();
  browser_->activateWindow();
}

}  // namespace orv::ui
