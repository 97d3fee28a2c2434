#include "shell/help_viewer.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QWindow>

#include "ui/message_box.h"

namespace orv::ui {

HelpViewer::HelpViewer(QString program_dir) : program_dir_(std::move(program_dir)) {
  if (program_dir_.isEmpty())
    program_dir_ = QFile::decodeName(
        HelpDirectory(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString())
            .c_str());
}

HelpViewer::~HelpViewer() = default;

void HelpViewer::Index(const std::string& file) { Show(file, {}); }

void HelpViewer::Context(const std::string& file, int topic) {
  Show(file, "topic-" + QString::number(topic));
}

// One engine serves the whole program: told that help is no longer needed,
// it closes whatever file it shows, as the About box asks naming the
// release notes after any help was opened.
void HelpViewer::Quit(const std::string&) {
  if (browser_) browser_->close();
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
  browser_->show();
  KeepUsable(QApplication::activeModalWidget());
  browser_->raise();
  browser_->activateWindow();
}

// Help asked for from a modal dialog (F1, the About box's release notes)
// would be blocked by that dialog until it closes: the help window is made
// the dialog's companion, which the dialog does not block. When the dialog
// ends it goes to the modal dialog under it, or stands alone again.
void HelpViewer::KeepUsable(QWidget* modal) {
  QWindow* help = browser_->windowHandle();
  if (help == nullptr) return;
  QWindow* owner = modal ? modal->windowHandle() : nullptr;
  help->setTransientParent(owner);
  auto* dialog = qobject_cast<QDialog*>(modal);
  if (owner == nullptr || dialog == nullptr) return;
  QObject::connect(
      dialog, &QDialog::finished, browser_.get(),
      [this, dialog] {
        QWidget* next = QApplication::activeModalWidget();
        KeepUsable(next == dialog ? nullptr : next);
      },
      Qt::SingleShotConnection);
}

}  // namespace orv::ui
