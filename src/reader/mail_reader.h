// A mail message (RFC 5322, MIME) read with GMime: its To, From, Subject and
// Date, and the text the viewer shows:
//
//   From: Jürgen Weiß <jw@example.org>
//   To: ...              (From, To, Cc, Date, Subject, those the mail has)
//
//   the text parts, HTML parts as text, one after another
//
//   [Attachment: report.pdf (application/pdf)]
//   the text of an attached text, PDF, DOCX, ODT or mail part
//
// Of a multipart/alternative the plain-text version is taken, else the
// HTML one. Nesting deeper than kMailMaxDepth and parts beyond
// kMailMaxParts are not read (a line says so). Needs InitMailReader().
#pragma once

#include <string>
#include <string_view>

#include "reader/foreign_document.h"
#include "base/status.h"

namespace orv {

inline constexpr int kMailMaxDepth = 8;
inline constexpr int kMailMaxParts = 1000;

// Sets up GMime once for the process.
void InitMailReader();

// `depth` is how deep this message lies inside others (0 for a document).
Status ReadMail(std::string_view bytes, int depth, ForeignDocument* out);

// Every message of an mbox: the first one's fields, all their texts;
// `depth` changes nothing (an mbox is never attached).
Status ReadMbox(std::string_view bytes, int depth, ForeignDocument* out);

// The first mailbox of an address-list header's raw value: its display
// name (encoded words decoded, quotes removed), else its address; groups'
// names are passed over, but a group without a mailbox
// ("undisclosed-recipients:;") gives its name. Raw 8-bit text is read in
// the `declared` charset when it is no UTF-8. Empty when the list holds
// none.
std::string FirstRecipient(std::string_view raw, std::string_view declared = {});

}  // namespace orv
