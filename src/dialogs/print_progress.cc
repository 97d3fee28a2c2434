/*
 * Builds the small progress window and leads the Cancel button, accept and reject into one private
 * method, which only leaves a flag for the print job to read.
 */
#include "dialogs/print_progress.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "ui/dialog_template.h"

namespace orv::ui {

Printing::Printing(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), owner_(owner) {
  setObjectName("PRINT");
  setModal(false);
  DialogTemplate t(this, 165, 50);
  t.Static(kIdPrinter, "Text", 5, 5, 155, 10, Qt::AlignHCenter);
  t.Static(kIdPage, "Text", 5, 15, 155, 10, Qt::AlignHCenter);
  QPushButton* cancel = t.Button(kIdCancel, "Cancel", 65, 30, 35, 15, true);
  connect(cancel, &QPushButton::clicked, this, &Printing::Cancel);
}

void Printing::SetFolder(const QString& folder_name) {
  setWindowTitle(QString("Print - %1").arg(folder_name));
}

void Printing::SetPrinter(const QString& device, const QString& driver, const QString& port) {
  Control<QLabel>(this, kIdPrinter)->setText(QString("%1, %2, %3").arg(device, driver, port));
}

void Printing::SetPage(int page) {
  // Zero or less gives the bare word: SetPage(0) shows "Page", SetPage(3) shows "Page 3".
  Control<QLabel>(this, kIdPage)->setText(page > 0 ? QString("Page %1").arg(page) : "Page");
}

// QDialog's own accept and reject would close the window without setting user_abort_.
void Printing::accept() { Cancel(); }
void Printing::reject() { Cancel(); }

// The Close item is greyed: nothing closes the window but a command.
void Printing::closeEvent(QCloseEvent* event) { event->ignore(); }

// The window is hidden, not destroyed, so user_abort() can still be read afterwards. owner_ is a
// QPointer and turns null if the owner is destroyed first.
void Printing::Cancel() {
  user_abort_ = true;
  if (owner_) owner_->setEnabled(true);
  hide();
}

}  // namespace orv::ui
