#include "print/pdf_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <cerrno>
#include <cstdio>

namespace orv::ui {

namespace {

std::string AlreadyExistsText(const std::string& path) {
  return "?Open Failed, File already exits - " + path;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A directory, a device or the like, which a PDF never replaces.
bool IsSpecialFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// Renames without replacing: renameat2 where the file system has it, else
// a hard link (which never replaces) and the removal of the old name.
int RenameNoReplace(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
  if (link(from, to) != 0) return -1;
  unlink(from);
  return 0;
}

// A temporary file is made 0600; the PDF gets the permissions of a file
// the user makes.
void GiveUsualPermissions(int fd) {
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
}

// ".NAME.XXXXXX" in the destination's directory, so the rename stays on
// one file system.
QString TempTemplate(const std::string& path) {
  QFileInfo info(QFile::decodeName(path.c_str()));
  return info.path() + "/." + info.fileName() + ".XXXXXX";
}

}  // namespace

PdfTarget::PdfTarget(std::string path, PdfExisting existing, const QString& temp_template)
    : path_(std::move(path)), existing_(existing), temp_(temp_template) {}

PdfTarget::~PdfTarget() = default;

Status PdfTarget::Open(const std::string& path, PdfExisting existing,
                       std::unique_ptr<PdfTarget>* out) {
  out->reset();
  if (existing == PdfExisting::kRefuse && Exists(path))
    return Status::AlreadyExists(AlreadyExistsText(path));
  if (path.empty() || path.back() == '/' || IsSpecialFile(path))
    return Status::InvalidArgument("?Can't Print.");
  std::unique_ptr<PdfTarget> target(new PdfTarget(path, existing, TempTemplate(path)));
  if (!target->temp_.open()) return Status::IOError("?Can't Print.");
  *out = std::move(target);
  return Status::Ok();
}

Status PdfTarget::Commit() {
  Status failed = Status::IOError(EscapeFailedText("ENDDOC", -1));
  if (!temp_.flush() || temp_.error() != QFileDevice::NoError) return failed;
  int fd = temp_.handle();
  if (fsync(fd) != 0) return failed;
  GiveUsualPermissions(fd);
  std::string temp_path = QFile::encodeName(temp_.fileName()).toStdString();
  int r = existing_ == PdfExisting::kReplace ? std::rename(temp_path.c_str(), path_.c_str())
                                             : RenameNoReplace(temp_path.c_str(), path_.c_str());
  if (r != 0) {
    return errno == EEXIST && existing_ == PdfExisting::kRefuse
               ? Status::AlreadyExists(AlreadyExistsText(path_))
               : failed;
  }
  temp_.setAutoRemove(false);
  temp_.close();
  return Status::Ok();
}

std::unique_ptr<QPdfWriter> MakePdfWriter(PdfTarget* target, const std::string& folder_name) {
  auto writer = std::make_unique<QPdfWriter>(target->device());
  writer->setResolution(kPdfResolution);
  writer->setPageSize(QPageSize(QPageSize::A4));
  writer->setTitle(QString::fromStdString(PrintJobName(folder_name)));
  writer->setCreator("Orvane");
  return writer;
}

}  // namespace orv::ui
