#include "intake/add_rules.h"
#include "base/paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>

#include "foundation/settings.h"
#include "intake/date_text.h"
#include "store/folder_format.h"
#include "base/text_codec.h"

namespace orv {

namespace {

// A path for a message: whole, or its two ends when a box could not hold it.
std::string ShownPath(const std::string& path) {
  constexpr std::size_t kEnd = 60;
  if (path.size() <= 2 * kEnd + 3) return path;
  return DisplayText(path.substr(0, kEnd)) + "..." + DisplayText(path.substr(path.size() - kEnd));
}

bool HasLongPart(const std::string& path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash - start > NAME_MAX) return true;
    start = slash + 1;
  }
  return false;
}

}  // namespace

std::string FormField(std::string_view text, std::size_t width) {
  return std::string(text.substr(0, CharacterCut(text, width - 1)));
}

std::string KeptField(std::string_view read, std::string_view typed, std::size_t width) {
  return FormField(typed == DisplayText(read) ? read : typed, width);
}

std::string DocumentIdText(std::uint16_t last_id) {
  return std::to_string(static_cast<std::uint16_t>(last_id + 1));
}

std::string AddFullPath(const std::string& path_name, const std::string& open_name) {
  return ResolvePath(path_name, open_name);
}

Status CheckAddPath(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos)
    return Status::InvalidArgument("?Path not usable - " + ShownPath(path));
  if (path.size() >= PATH_MAX || HasLongPart(path))
    return Status::InvalidArgument("?Path too long - " + ShownPath(path));
  return Status::Ok();
}

Status NoFolderOpen() { return Status::InvalidArgument("?No Folder is open to add to"); }

std::uint16_t ClickDeleteAdded(std::uint16_t work) {
  if (work & settings::kDeleteAdded) return work & ~settings::kDeleteAdded;
  return (work | settings::kDeleteAdded) & ~settings::kExternal;
}

std::uint16_t ClickExternal(std::uint16_t work) {
  if (work & settings::kExternal) return work & ~settings::kExternal;
  return (work | settings::kExternal) & ~settings::kDeleteAdded;
}

Status StartAddDetail(Folder& folder, std::uint16_t queued, const std::string& full_path,
                      bool click_dbl, AddDetailStart* out) {
  *out = AddDetailStart();
  Status s = CheckAddPath(full_path);
  if (!s.ok()) return s;
  // The ID the store gives: it follows the entries, whatever the header says.
  std::uint16_t last_id = folder.last_id();
  out->id_text = DocumentIdText(static_cast<std::uint16_t>(last_id + queued));
  out->full_path = full_path;

  out->info = GetDocumentInfo(full_path);
  if (out->info.opened) {
    // Plain text, and a document the reader could not read, wait for the
    // user to complete their fields.
    if (out->info.kind == Kind::kText || !out->info.read_failure.empty()) click_dbl = false;
    struct stat st;
    if (::stat(full_path.c_str(), &st) == 0) out->size_text = std::to_string(st.st_size);
    // The document's own date when it has one, else the file's.
    out->dated = out->info.dated || FileDate(full_path, &out->day);
    if (out->info.dated) out->day = out->info.own_date;
    // Without its date the form waits for the user, double click or not.
    if (!out->dated) click_dbl = false;
  }
  out->accept_at_once = click_dbl;
  return Status::Ok();
}

Status AcceptAddDetail(const AddDetailStart& start, const TypedDetail& typed,
                       std::uint16_t settings, PendingDocument* out) {
  PendingDocument doc;
  doc.path = start.full_path;
  Status s = ParseDateText(std::string_view(typed.date).substr(0, kMaxDateText), &doc.day);
  if (!s.ok()) return s;
  doc.to = KeptField(start.info.to, typed.to, kToWidth);
  doc.from = KeptField(start.info.from, typed.from, kFromWidth);
  doc.subject = KeptField(start.info.subject, typed.subject, kSubjectWidth);
  doc.external = (settings & settings::kExternal) != 0;
  doc.delete_source = (settings & settings::kDeleteAdded) != 0 && !doc.external;
  *out = std::move(doc);
  return Status::Ok();
}

}  // namespace orv
