/*
 * Maps a foreign document kind to a fixed upper-case name, or to "?" for a value outside the
 * cases.
 */
#include "reader/foreign_document.h"

namespace orv {

const char* ForeignKindName(ForeignKind kind) {
  switch (kind) {
    case ForeignKind::kMail:
      return "MAIL";
    case ForeignKind::kMbox:
      return "MBOX";
    case ForeignKind::kPdf:
      return "PDF";
    case ForeignKind::kDocx:
      return "DOCX";
    case ForeignKind::kOdt:
      return "ODT";
  }
  return "?";
}

}  // namespace orv
