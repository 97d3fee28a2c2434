// The rules of the Add dialogs that need no window: what the details form
// shows when it starts, what it keeps of the texts in its fields, its two
// check boxes, and the pending document it leaves when it is accepted.
//
// The details form shows the document ID the addition will get, the file's
// full path, size and date, and the To, From and Subject read out of the
// file; the user edits them; OK keeps at most 19, 19 and 39 bytes of the
// texts (the form's buffers count the NUL of 20, 20 and 40) and checks
// the date text "m/d/y". orvtool add keeps its fields by the same FormField.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "intake/document_info.h"
#include "store/doc.h"
#include "store/folder.h"
#include "base/status.h"

namespace orv {

// The longest date text the form reads.
constexpr std::size_t kMaxDateText = 249;

// The part of a field's text the form keeps: at most width - 1 bytes, cut
// at a character boundary when the text is UTF-8, else after that byte.
std::string FormField(std::string_view text, std::size_t width);

// The bytes a field stores. `read` is what was read out of the document
// (raw bytes, shown decoded by DisplayText) and `typed` the field's text as
// UTF-8 when the form ends. An untouched field keeps the document's own
// bytes, so a Windows-1252 title is stored as it is in the file; a field
// the user changed stores the typed UTF-8. Either is cut by FormField.
std::string KeptField(std::string_view read, std::string_view typed, std::size_t width);

// "%u" of the ID after `last_id`, in 16-bit arithmetic: 41 gives "42",
// 65535 gives "0" (a folder that full refuses the addition).
std::string DocumentIdText(std::uint16_t last_id);

// The file's full path from the directory the file box showed and the
// name chosen there, joined by one '/'; a name that has its own full path
// (a dropped file, or one typed from the root) stands alone.
std::string AddFullPath(const std::string& path_name, const std::string& open_name);

// A path the system can open: not empty, no NUL byte, shorter than
// PATH_MAX and no part longer than NAME_MAX. Else "?Path too long - %s" or
// "?Path not usable - %s" (kInvalidArgument), the path shortened to its
// two ends when it is very long.
Status CheckAddPath(const std::string& path);

// "?No Folder is open to add to": Add and dropped files need an open folder.
Status NoFolderOpen();

// A click on "Delete Add File" (bit 0x0080) or "External Volumn" (bit
// 0x2000) in the working settings word: the clicked bit flips; setting it
// clears the other one. Both bits may be set before any click.
std::uint16_t ClickDeleteAdded(std::uint16_t work);
std::uint16_t ClickExternal(std::uint16_t work);

// What the details form shows when it starts.
struct AddDetailStart {
  std::string id_text;    // the document ID the addition will get
  std::string full_path;  // the file to add
  DocumentInfo info;      // kind and fields read; opened false when unreadable
  std::string size_text;  // "%lu" of the file's size; empty when unknown
  bool dated = false;     // the document's own date, else the file's time stamp, is in day
  date day;
  // The form accepts itself without being shown: it was started by a
  // double click or a drop, the file's date was read, and the file is a
  // DOC, MHS or today's kinds read by the reader (plain text, and a
  // document the reader failed on, is shown for the user to complete). A
  // file that could not be opened is accepted too; the addition reports it.
  bool accept_at_once = false;
};

// The form's start for the file `full_path` of the open `folder`.
// `queued` documents of the same drop were accepted before this one and
// are not in the folder yet; they take the IDs in between. Fails when the
// path is refused (CheckAddPath) or the folder's header cannot be read;
// then the form is not shown and nothing is added.
Status StartAddDetail(Folder& folder, std::uint16_t queued, const std::string& full_path,
                      bool click_dbl, AddDetailStart* out);

// The form's fields when OK is pressed, as UTF-8 text.
struct TypedDetail {
  std::string date, to, from, subject;
};

// The OK step: the document to add, from the start, the fields and the
// settings word as the form leaves it. Bit 0x2000 keeps the bytes on their
// volume; bit 0x0080 deletes the file once it is in, but never a file
// kept on its volume. A date that is not a real one is refused with
// ParseDateText's message, and the form stays open.
Status AcceptAddDetail(const AddDetailStart& start, const TypedDetail& typed,
                       std::uint16_t settings, PendingDocument* out);

}  // namespace orv
