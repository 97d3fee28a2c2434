#include "dialogs/extract_command.h"

#include "base/paths.h"

#include "foundation/selection.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

#include "foundation/settings.h"
#include "retrieval/extract_copy.h"
#include "dialogs/extract_dialog.h"
#include "dialogs/mount_volume.h"
#include "store/folder.h"
#include "store/folder_format.h"
#include "base/text_codec.h"
#include "ui/message_box.h"

namespace orv::ui {

const char kNoDocumentText[] = "?No document to extract";

namespace {

// The hourglass while a copy runs.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QWidget* FocusWindow() {
  if (QWidget* w = QApplication::focusWidget()) return w->window();
  return QApplication::activeWindow();
}

// The document the request names, or nullopt.
std::optional<std::size_t> RequestedDocument(const ExtractContext& c, int dwParam) {
  if (!c.folder) return std::nullopt;
  const DocList& docs = c.folder->docs();
  if (dwParam == kExtractDocument) {
    if (c.hDOC < docs.size()) return c.hDOC;
    return std::nullopt;
  }
  return SelectedDocument(c.iSelectedRecord, docs.size());
}

// Asks for the output name until a new file of that name is created; false
// when the dialog was cancelled. Each round shows the document with its
// default name, as at the first.
bool CreateOutput(ExtractContext& c, const DOC& doc, bool ask, QWidget* owner,
                  std::unique_ptr<OutputFile>* out) {
  const std::string whole = c.whole_name ? c.whole_name(doc.iUDI) : std::string();
  const std::string default_name =
      whole.empty() ? DefaultOutputName(c.zsPathName, doc) : JoinPath(c.zsPathName, whole);
  for (;;) {
    std::string name = default_name;
    if (ask) {
      ExDlg dialog(doc, default_name, c.wSettings, owner);
      bool accepted = dialog.exec() == QDialog::Accepted;
      c.wSettings = dialog.settings();
      if (!accepted) return false;
      name = dialog.OutputName();
    }
    Status s = OutputFile::Create(name, out);
    if (s.ok()) return true;
    ShowMessage(owner, s.message(), MessageIcon::kQuestion);
    ask = true;
  }
}

// Copies an external document from the volume the user names. Cancelled
// (the new file removed) when the Mount Volume dialog is.
ExtractOutcome CopyExternal(ExtractContext& c, const DOC& doc, QWidget* owner, OutputFile* out) {
  std::string record;
  Status s = ReadVolumeRecord(*c.folder, doc, &record);
  if (!s.ok()) {
    out->Remove();
    ShowMessage(owner, ExtractFailedText(out->path(), s.message()), MessageIcon::kStop);
    return ExtractOutcome::kFailed;
  }
  std::optional<std::string> root;
  if (c.find_volume) root = c.find_volume(RecordLabel(record));
  MountVolume mount(record, root.value_or(std::string()), owner);
  if (mount.exec() != QDialog::Accepted) {
    out->Remove();
    return ExtractOutcome::kCancelled;
  }
  std::string source;
  s = ExternalSourcePath(mount.directory(), record, doc, &source);
  if (s.ok()) {
    WaitCursor wait;
    s = WriteExternalDocument(source, out);
  } else {
    out->Remove();
  }
  if (!s.ok()) {
    ShowMessage(owner, s.message(), MessageIcon::kStop);
    return ExtractOutcome::kFailed;
  }
  return ExtractOutcome::kWritten;
}

}  // namespace

ExtractResult Extract(ExtractContext& c, int dwParam) {
  QWidget* owner = c.owner ? c.owner : FocusWindow();
  std::optional<std::size_t> index = RequestedDocument(c, dwParam);
  if (!index) {
    ShowMessage(owner, QString(kNoDocumentText), MessageIcon::kExclamation);
    return {};
  }
  // A copy: the dialogs run event loops of their own.
  const DOC doc = c.folder->docs()[*index];

  std::unique_ptr<OutputFile> out;
  if (!CreateOutput(c, doc, dwParam != kExtractAtOnce, owner, &out))
    return {ExtractOutcome::kCancelled, {}};
  ExtractResult result{ExtractOutcome::kWritten, out->path()};

  if (doc.wDocStatus & kStatusExternal) {
    result.outcome = CopyExternal(c, doc, owner, out.get());
  } else {
    Status s;
    {
      WaitCursor wait;
      s = WriteStoredDocument(*c.folder, doc, out.get());
    }
    if (!s.ok()) {
      ShowMessage(owner, s.message(), MessageIcon::kStop);
      result.outcome = ExtractOutcome::kFailed;
    }
  }
  if (result.outcome != ExtractOutcome::kWritten) return {result.outcome, {}};

  if (c.wSettings & settings::kLaunch) {
    LaunchPlan plan = PlanLaunch(result.output, c.extensions);
    // The desktop's choice is the folder's to steer (by the name and the
    // bytes it stores): a program is extracted but not started. A program
    // the user named in [Extensions] is the user's own choice.
    std::optional<std::string> runnable;
    if (plan.kind == LaunchPlan::Kind::kDesktop) runnable = RunnableType(plan.file);
    if (runnable) {
      ShowMessage(owner, NotStartedText(DisplayText(plan.file), *runnable),
                  MessageIcon::kExclamation);
    } else if (plan.kind != LaunchPlan::Kind::kNothing) {
      if (c.launch)
        c.launch(plan);
      else
        Launch(plan);  // a program that does not start is not reported
    }
  }
  return result;
}

bool Launch(const LaunchPlan& plan) {
  QString file = QFile::decodeName(QByteArray::fromStdString(plan.file));
  switch (plan.kind) {
    case LaunchPlan::Kind::kProgram:
      return QProcess::startDetached(QString::fromStdString(plan.program), {file});
    case LaunchPlan::Kind::kDesktop:
      return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    case LaunchPlan::Kind::kNothing:
      break;
  }
  return false;
}

}  // namespace orv::ui
