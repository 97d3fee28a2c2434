#include "print/print_command.h"

#include <QApplication>
#include <QFile>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

#include "print/listing_painter.h"
#include "print/pdf_output.h"
#include "print/print_progress.h"
#include "print/printer_entry.h"
#include "ui/message_box.h"

namespace orv::ui {

namespace {

// The device of one job: a PDF file or a system printer, and the three
// texts the progress window shows for it.
struct PrintDevice {
  PrinterEntry shown;
  std::unique_ptr<PdfTarget> pdf;
  std::unique_ptr<QPdfWriter> pdf_writer;
  std::unique_ptr<QPrinter> printer;

  QPagedPaintDevice* paint_device() {
    return pdf_writer ? static_cast<QPagedPaintDevice*>(pdf_writer.get()) : printer.get();
  }
};

Status CantPrint() { return Status::InvalidArgument("?Can't Print."); }

Status OpenPrinter(const QPrinterInfo& info, const std::string& job, PrintDevice* out) {
  if (info.isNull()) return CantPrint();
  auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  if (!printer->isValid()) return CantPrint();
  printer->setDocName(QString::fromStdString(job));
  out->printer = std::move(printer);
  return Status::Ok();
}

// CreateDC: the device that the profile's entry names.
Status OpenDevice(const std::optional<std::string>& entry, const std::string& folder_name,
                  PrintDevice* out) {
  std::string job = PrintJobName(folder_name);
  if (!entry) {
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    out->shown = {info.printerName().toStdString(), "CUPS", "default"};
    return OpenPrinter(info, job, out);
  }
  std::optional<PrinterEntry> parsed = ParsePrinterEntry(*entry);
  if (!parsed) return CantPrint();
  out->shown = *parsed;
  if (!parsed->is_pdf())
    return OpenPrinter(QPrinterInfo::printerInfo(QString::fromStdString(parsed->device)), job, out);
  Status s = PdfTarget::Open(parsed->port, PdfExisting::kReplace, &out->pdf);
  if (!s.ok()) return CantPrint();
  out->pdf_writer = MakePdfWriter(out->pdf.get(), folder_name);
  return Status::Ok();
}

// The state that every way out of a job restores: the cursor, the owner
// window enabled, the progress window gone.
class JobScope {
 public:
  explicit JobScope(QWidget* owner) : owner_(owner) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~JobScope() {
    progress_.reset();
    if (owner_) owner_->setEnabled(true);
    QApplication::restoreOverrideCursor();
  }

  // Disables the owner and shows the progress window over it.
  Printing* ShowProgress() {
    progress_ = std::make_unique<Printing>(owner_);
    if (owner_) owner_->setEnabled(false);
    progress_->setEnabled(true);  // a window stays usable over its disabled owner
    progress_->show();
    return progress_.get();
  }

 private:
  QWidget* owner_;
  std::unique_ptr<Printing> progress_;
};

Status RunJob(QWidget* owner, const PrintRequest& request) {
  JobScope scope(owner);
  PrintDevice device;
  Status s = OpenDevice(request.device_entry, request.folder_name, &device);
  if (!s.ok()) return s;

  Printing* progress = scope.ShowProgress();
  progress->SetFolder(QFile::decodeName(request.folder_name.c_str()));
  progress->SetPrinter(QString::fromStdString(device.shown.device),
                       QString::fromStdString(device.shown.driver),
                       QString::fromStdString(device.shown.port));
  progress->SetPage(0);

  PrintHooks hooks;
  hooks.clock = request.clock;
  hooks.page_started = [progress](int page) {
    progress->SetPage(page);
    QCoreApplication::processEvents();  // shows it now, not after the page
  };
  hooks.abort_proc = [progress] {
    QCoreApplication::processEvents();
    return !progress->user_abort();
  };
  ListingSource source{request.docs, request.settings, request.folder_name, request.shown};
  PrintOutcome outcome;
  s = PaintListing(device.paint_device(), source, hooks, &outcome);
  device.pdf_writer.reset();  // lets go of the file before it is committed
  if (s.ok() && device.pdf) s = device.pdf->Commit();
  return s;
}

}  // namespace

std::string NoFolderOpenText() { return "?No folder is open."; }
std::string EmptyFolderText() { return "?The folder is empty - nothing to print."; }

void Print(QWidget* owner, const PrintRequest& request) {
  if (!owner) owner = QApplication::activeWindow();
  Status s;
  if (!request.docs)
    s = Status::InvalidArgument(NoFolderOpenText());
  else if (request.docs->empty() && PrintsOnPaper(request.device_entry))
    s = Status::InvalidArgument(EmptyFolderText());  // a sheet of headings alone is waste
  else
    s = RunJob(owner, request);
  // Shown once the owner is enabled again, so that the box can be answered.
  if (!s.ok()) ShowMessage(owner, s.message(), MessageIcon::kQuestion);
}

}  // namespace orv::ui
