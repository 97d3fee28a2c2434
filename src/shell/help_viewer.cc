#include "shell/help_viewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrl>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWindow>

#include "ui/message_box.h"

namespace orv::ui {

namespace {

// The file name without its directory, in upper case.
QString BareName(const std::string& file) {
  return QFileInfo(QFile::decodeName(file.c_str())).fileName().toUpper();
}

// The text of the heading that holds the anchor `anchor`; empty without.
QString HeadingOf(const QTextDocument* doc, const QString& anchor) {
  if (anchor.isEmpty()) return {};
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    for (auto f = b.begin(); !f.atEnd(); ++f)
      if (f.fragment().charFormat().anchorNames().contains(anchor)) return b.text().trimmed();
  return {};
}

}  // namespace

QString HelpTopicTitle(const std::string& file, const QString& heading) {
  static const struct {
    const char* file;
    const char* title;
  } kIndexTitles[] = {{kStartupHelpFile, "Getting started"},
                      {kHelpFile, "Index"},
                      {kReleaseNotesFile, "Release notes"},
                      {kUsingHelpFile, "Using Help"}};
  QString topic = heading;
  for (const auto& t : kIndexTitles)
    if (topic.isEmpty() && BareName(file) == QString(t.file).toUpper()) topic = t.title;
  if (topic.isEmpty()) topic = QFileInfo(QFile::decodeName(file.c_str())).fileName();
  return QString::fromUtf8("Orvane Help \u2013 ") + topic;
}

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
  if (frame_) frame_->close();
}

void HelpViewer::Raise() {
  if (frame_ && frame_->isVisible()) {
    frame_->raise();
    frame_->activateWindow();
  }
}

void HelpViewer::SetStartupChoice(bool shown, std::function<void(bool)> changed) {
  startup_shown_ = shown;
  startup_changed_ = std::move(changed);
  if (startup_) startup_->setChecked(shown);
}

void HelpViewer::Make() {
  frame_ = std::make_unique<QWidget>();
  frame_->setObjectName("help");
  auto* layout = new QVBoxLayout(frame_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  browser_ = new QTextBrowser(frame_.get());
  browser_->setObjectName("helpText");
  browser_->setOpenExternalLinks(false);
  layout->addWidget(browser_);
  startup_ = new QCheckBox("Show at start-up", frame_.get());
  startup_->setChecked(startup_shown_);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(8, 4, 8, 6);
  row->addWidget(startup_);
  row->addStretch();
  layout->addLayout(row);
  QObject::connect(startup_, &QCheckBox::toggled, frame_.get(), [this](bool on) {
    startup_shown_ = on;
    if (startup_changed_) startup_changed_(on);
  });
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), frame_.get());
  escape->setContext(Qt::WindowShortcut);
  QObject::connect(escape, &QShortcut::activated, frame_.get(), &QWidget::close);
  frame_->resize(640, 480);
}

void HelpViewer::Show(const std::string& file, const QString& anchor) {
  QString path = QFile::decodeName(
      HelpFileLocation(file, QFile::encodeName(program_dir_).toStdString()).c_str());
  if (!QFileInfo(path).isReadable()) {
    ShowMessage(nullptr, "Cannot find the help file " + path, MessageIcon::kExclamation);
    return;
  }
  if (!frame_) Make();
  QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
  if (!anchor.isEmpty()) url.setFragment(anchor);
  // The help files are HTML whatever their names' endings say.
  browser_->setSource(url, QTextDocument::HtmlResource);
  frame_->setWindowTitle(HelpTopicTitle(file, HeadingOf(browser_->document(), anchor)));
  startup_->setVisible(BareName(file) == QString(kStartupHelpFile).toUpper());
  frame_->show();
  KeepUsable(QApplication::activeModalWidget());
  frame_->raise();
  frame_->activateWindow();
}

// Help asked for from a modal dialog (F1, the About box's release notes)
// would be blocked by that dialog until it closes: the help window is made
// the dialog's companion, which the dialog does not block. When the dialog
// ends it goes to the modal dialog under it, or stands alone again.
void HelpViewer::KeepUsable(QWidget* modal) {
  QWindow* help = frame_->windowHandle();
  if (help == nullptr) return;
  QWindow* owner = modal ? modal->windowHandle() : nullptr;
  help->setTransientParent(owner);
  auto* dialog = qobject_cast<QDialog*>(modal);
  if (owner == nullptr || dialog == nullptr) return;
  QObject::connect(
      dialog, &QDialog::finished, frame_.get(),
      [this, dialog] {
        QWidget* next = QApplication::activeModalWidget();
        KeepUsable(next == dialog ? nullptr : next);
      },
      Qt::SingleShotConnection);
}

}  // namespace orv::ui
