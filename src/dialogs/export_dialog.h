// File, "Export Folder…": the directory to export into, then a progress
// window with Cancel while the documents are written (retrieval/export.h).
// A cancelled export stops between two documents: it leaves whole files
// and a manifest of those.
#pragma once

#include <QDialog>
#include <QProgressDialog>
#include <cstddef>
#include <memory>
#include <string>

#include "base/status.h"

class QLineEdit;

namespace orv {
class Folder;
class FolderExport;
}  // namespace orv

namespace orv::ui {

// Asks for the directory; it starts as `suggested`.
class ExportFolder : public QDialog {
  Q_OBJECT

 public:
  ExportFolder(const std::string& suggested, QWidget* parent = nullptr);
  std::string directory() const;

 private:
  void Browse();
  QLineEdit* field_;
};

// The progress window of one export, modal to its owner.
class ExportProgress : public QProgressDialog {
  Q_OBJECT

 public:
  ExportProgress(const Folder& folder, std::string dir, QWidget* owner = nullptr);
  ~ExportProgress() override;

  // Exports every document, or those before Cancel, and writes the
  // manifest. The text to show afterwards is outcome().
  Status Run();
  const QString& outcome() const { return outcome_; }

 signals:
  // After each document written, with the number written so far.
  void exported(int done);

 private:
  const Folder& folder_;
  std::string dir_;
  QString outcome_;
};

// The menu command: `folder` may be null (no folder open).
void ExportFolderCommand(QWidget* owner, const Folder* folder);

// Where an export of the folder at `folder_path` goes unless changed: beside
// the folder, named like it without its extension.
std::string SuggestedExportDirectory(const std::string& folder_path);

}  // namespace orv::ui
