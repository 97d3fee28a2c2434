// The mail helper's stand-ins for the readers it does not link: a part of
// such a kind inside a mail marks the document as one for orv-reader
// (TakeNeedsFullReader), and the mail's own reader goes on without its
// text, as after any failed part; the answer is then thrown away. A kind
// added to the table of kinds (kinds.h) whose reader is not here or in
// the mail readers leaves orv-reader-mail unlinked.
#include <string>

#include "reader/page_recognition.h"
#include "reader/parse_document.h"

namespace orv {

namespace {

bool needs_full_reader = false;

Status ReadElsewhere() {
  needs_full_reader = true;
  return Status::InvalidArgument("its kind is read by orv-reader");
}

}  // namespace

bool TakeNeedsFullReader() {
  const bool needed = needs_full_reader;
  needs_full_reader = false;
  return needed;
}

Status ReadPdf(std::string_view, int, ForeignDocument*) { return ReadElsewhere(); }
Status ReadDocx(std::string_view, int, ForeignDocument*) { return ReadElsewhere(); }
Status ReadOdt(std::string_view, int, ForeignDocument*) { return ReadElsewhere(); }
Status ReadImage(std::string_view, int, ForeignDocument*) { return ReadElsewhere(); }

// Nothing is recognised here: the languages of a request are for the
// kinds orv-reader reads.
void SetRecognitionRequest(std::string, bool) {}

}  // namespace orv
