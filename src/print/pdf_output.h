// The PDF printer: the listing printed into a PDF file.
//
// The PDF is written into a temporary file beside its destination and takes
// the destination's name only once the job has ended (a cancelled job too,
// with the pages printed so far), so a failed job leaves no half-written
// file behind. Pages are A4 at kPdfResolution dots per inch, so the device
// units are those of a 300 dpi printer.
#pragma once

#include <QTemporaryFile>
#include <memory>
#include <string>

#include "print/listing_painter.h"
#include "base/status.h"

class QIODevice;
class QPdfWriter;

namespace orv::ui {

constexpr int kPdfResolution = 300;

// What happens to a file that is already at the destination.
enum class PdfExisting {
  kReplace,  // the PDF printer of the profile: each job replaces the last
  kRefuse,   // orvtool: an existing file is never touched
};

class PdfTarget {
 public:
  // Makes the temporary file. Failures: "?Open Failed, File already exits -
  // %s" (kRefuse, the file exists), "?Can't Print." (no file can be made
  // in that directory).
  static Status Open(const std::string& path, PdfExisting existing,
                     std::unique_ptr<PdfTarget>* out);
  // Removes the temporary file unless Commit succeeded.
  ~PdfTarget();

  // Where the PDF writer writes.
  QIODevice* device() { return &temp_; }
  // Makes the written PDF durable and gives it the destination's name.
  // Failure: "Escape ENDDOC failed with - -1." (nothing is left behind), or
  // the "already exits" message when a file appeared there meanwhile.
  Status Commit();

 private:
  PdfTarget(std::string path, PdfExisting existing, const QString& temp_template);

  std::string path_;
  PdfExisting existing_;
  QTemporaryFile temp_;
};

// The PDF writer on a target: A4, kPdfResolution, the job's name as title.
std::unique_ptr<QPdfWriter> MakePdfWriter(PdfTarget* target, const std::string& folder_name);

}  // namespace orv::ui
