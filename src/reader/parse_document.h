// The readers of every kind, run in the calling process. The helper program
// (reader_main.cc) runs them on the documents it is sent; the desktop
// program and orvtool never call them directly but go through
// ReaderClient (reader_client.h), which keeps them in that helper.
#pragma once

#include <optional>
#include <string_view>

#include "reader/foreign_document.h"
#include "base/status.h"

namespace orv {

// Reads `bytes` as `kind`. `depth` is how deep the document lies inside a
// mail (0 for a document of its own). On success the fields are single
// lines of at most kForeignFieldMax bytes and the text at most
// kForeignTextMax bytes, all valid UTF-8. Fails with a text that completes
// "Could not read NAME: ...". The reader is the one the table of kinds
// (kinds.h) names; a kind the helper does not read fails.
Status ReadForeign(Kind kind, std::string_view bytes, int depth, ForeignDocument* out);

// The kind of an attached part whose text a mail's reader shows, from its
// content type and bytes; none for a part shown only by name.
std::optional<Kind> AttachedKind(std::string_view content_type, std::string_view bytes);

// In the mail helper orv-reader-mail, which links the mail readers only
// (mail_helper_readers.cc): true when a ReadForeign since the last call
// met a part of a kind whose reader it lacks (an attached PDF, DOCX or
// ODT), whose text it could not have given; the document is then read by
// orv-reader instead. Clears what it reports.
bool TakeNeedsFullReader();

}  // namespace orv
