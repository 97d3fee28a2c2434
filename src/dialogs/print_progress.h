// The progress window of a printout (template "PRINT"): the printer, the
// page being prepared, and Cancel.
//
// It is modeless and shows at once. Its Close item is greyed: the window
// manager's close does nothing. Cancel, Enter and Escape all cancel the job:
// user_abort() becomes true, the owner window is enabled again and the
// window disappears at once; the print job sees user_abort() after the page
// in hand and stops.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include "foundation/ids.h"

class QCloseEvent;

namespace orv::ui {

class Printing : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kIdPrinter = kPrintingIdPrinter;
  static constexpr int kIdPage = kPrintingIdPage;

  // `owner` is the window that the job disables; it may be null.
  explicit Printing(QWidget* owner);

  // "Print - %s" with the folder's name.
  void SetFolder(const QString& folder_name);
  // "%s, %s, %s" with device, driver and port.
  void SetPrinter(const QString& device, const QString& driver, const QString& port);
  // "Page", then "Page %d" (page > 0).
  void SetPage(int page);

  bool user_abort() const { return user_abort_; }

 public slots:
  void accept() override;
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Cancel();

  QPointer<QWidget> owner_;
  bool user_abort_ = false;
};

}  // namespace orv::ui
