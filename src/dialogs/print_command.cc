#include "dialogs/print_command.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

#include "print/listing_painter.h"
#include "print/pdf_output.h"
#include "dialogs/print_progress.h"
#include "print/printer_entry.h"
#include "base/text_codec.h"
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
  std::string pdf_path;    // chosen in the save dialog, to say where it went
  bool cancelled = false;  // the save dialog was cancelled

  QPagedPaintDevice* paint_device() {
    return pdf_writer ? static_cast<QPagedPaintDevice*>(pdf_writer.get()) : printer.get();
  }
};

Status CantPrint() { return Status::InvalidArgument("?Can't Print."); }

// The folder's path with ".pdf" in place of its extension, made absolute.
QString SuggestedPdfName(const std::string& folder_name) {
  QFileInfo folder(QFile::decodeName(folder_name.c_str()));
  return folder.absoluteDir().filePath(folder.completeBaseName() + ".pdf");
}

// With no printer to print on, the listing goes into a PDF file that the
// user names in a standard save dialog (which asks before replacing a
// file). Empty when the dialog is cancelled.
std::string AskPdfPath(QWidget* owner, const std::string& folder_name) {
  QFileDialog dialog(owner, "Print the listing to a PDF file", SuggestedPdfName(folder_name),
                     "PDF files (*.pdf)");
  dialog.setObjectName("PrintToPdf");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix("pdf");
  dialog.selectFile(SuggestedPdfName(folder_name));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

Status OpenPdf(const std::string& path, const std::string& folder_name, PrintDevice* out) {
  Status s = PdfTarget::Open(path, PdfExisting::kReplace, &out->pdf);
  if (!s.ok()) return CantPrint();
  out->pdf_writer = MakePdfWriter(out->pdf.get(), folder_name);
  out->pdf_path = path;
  return Status::Ok();
}

Status OpenPrinter(const QPrinterInfo& info, const std::string& job, PrintDevice* out) {
  if (info.isNull()) return CantPrint();
  auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  if (!printer->isValid()) return CantPrint();
  printer->setDocName(QString::fromStdString(job));
  out->printer = std::move(printer);
  return Status::Ok();
}

// CreateDC: the device that the profile's entry names; without an entry
// the system's default printer, and without one a PDF file.
Status OpenDevice(QWidget* owner, const std::optional<std::string>& entry,
                  const std::string& folder_name, PrintDevice* out) {
  std::string job = PrintJobName(folder_name);
  if (!entry) {
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
      std::string path = AskPdfPath(owner, folder_name);
      if (path.empty()) {
        out->cancelled = true;  // nothing to print, nothing to say
        return Status::Ok();
      }
      out->shown = {"PDF file", "PDF", path};
      Status s = OpenPdf(path, folder_name, out);
      if (!s.ok()) out->pdf_path.clear();
      return s;
    }
    out->shown = {info.printerName().toStdString(), "CUPS", "default"};
    return OpenPrinter(info, job, out);
  }
  std::optional<PrinterEntry> parsed = ParsePrinterEntry(*entry);
  if (!parsed) return CantPrint();
  out->shown = *parsed;
  if (!parsed->is_pdf())
    return OpenPrinter(QPrinterInfo::printerInfo(QString::fromStdString(parsed->device)), job, out);
  Status s = OpenPdf(parsed->port, folder_name, out);
  out->pdf_path.clear();  // the profile's PDF printer: the user knows where
  return s;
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

// The job; *saved_to is the PDF file the user chose, once it is written.
Status RunJob(QWidget* owner, const PrintRequest& request, std::string* saved_to) {
  PrintDevice device;
  Status s = OpenDevice(owner, request.device_entry, request.folder_name, &device);
  if (!s.ok() || device.cancelled) return s;
  JobScope scope(owner);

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
  if (s.ok()) *saved_to = device.pdf_path;
  return s;
}

}  // namespace

std::string NoFolderOpenText() { return "?No folder is open."; }
std::string EmptyFolderText() { return "?The folder is empty - nothing to print."; }

std::string SavedPdfText(const std::string& path) {
  return "No printer is set up: the listing is saved as a PDF file in " + path;
}

// Whether the job would go to paper: a printer entry that names no PDF
// file, or without an entry the default printer (without one, a PDF file).
static bool GoesToPaper(const std::optional<std::string>& entry) {
  if (entry) return PrintsOnPaper(entry);
  return !QPrinterInfo::defaultPrinter().isNull();
}

void Print(QWidget* owner, const PrintRequest& request) {
  if (!owner) owner = QApplication::activeWindow();
  std::string saved_to;
  Status s;
  if (!request.docs)
    s = Status::InvalidArgument(NoFolderOpenText());
  else if (request.docs->empty() && GoesToPaper(request.device_entry))
    s = Status::InvalidArgument(EmptyFolderText());  // a sheet of headings alone is waste
  else
    s = RunJob(owner, request, &saved_to);
  // Shown once the owner is enabled again, so that the box can be answered.
  if (!s.ok()) ShowMessage(owner, s.message(), MessageIcon::kQuestion);
  if (s.ok() && !saved_to.empty())
    ShowMessage(owner, QString::fromStdString(SavedPdfText(DisplayText(saved_to))),
                MessageIcon::kInformation);
}

}  // namespace orv::ui
