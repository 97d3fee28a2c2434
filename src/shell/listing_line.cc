#include "shell/listing_line.h"

#include <cstdio>

#include "shell/settings.h"
#include "store/text_codec.h"

namespace orv {

namespace {

struct Column {
  std::uint16_t bit;
  const char* title;
};

constexpr Column kColumns[] = {
    {settings::kShowId, "      ID"},
    {settings::kShowName, "       Name  "},
    {settings::kShowSize, "     Size  "},
    {settings::kShowDate, "   Date  "},
    {settings::kShowTo, "        To           "},
    {settings::kShowFrom, "         From        "},
    {settings::kShowSubject, "                Subject                  "},
};

// " " + the field's text, padded with blanks to `width` characters on the
// left (right-aligned) or on the right.
void AppendPadded(std::string& line, const std::string& bytes, std::size_t width, bool left_align) {
  std::string text = DisplayText(bytes);
  std::size_t chars = CharacterCount(text);
  std::string pad(chars < width ? width - chars : 0, ' ');
  line += ' ';
  line += left_align ? text + pad : pad + text;
}

}  // namespace

std::string ListingHeader(std::uint16_t settings) {
  std::string header;
  for (const Column& c : kColumns)
    if (settings & c.bit) header += c.title;
  return header;
}

int ListingWidth(std::uint16_t settings) { return static_cast<int>(ListingHeader(settings).size()); }

std::string ListingLine(const DOC& doc, std::uint16_t settings) {
  std::string line;
  char buf[64];
  if (settings & settings::kShowId) {
    std::snprintf(buf, sizeof buf, "%8u", static_cast<unsigned>(doc.iUDI));
    line += buf;
  }
  if (settings & settings::kShowName) AppendPadded(line, doc.cOldFileName, 12, false);
  if (settings & settings::kShowSize) {
    std::snprintf(buf, sizeof buf, " %10lu", static_cast<unsigned long>(doc.ulByteCount));
    line += buf;
  }
  if (settings & settings::kShowDate) {
    std::snprintf(buf, sizeof buf, " %2i/%2i/%2i", doc.iMonth, doc.iDay, doc.iYear);
    line += buf;
  }
  if (settings & settings::kShowTo) AppendPadded(line, doc.zsTo, 20, true);
  if (settings & settings::kShowFrom) AppendPadded(line, doc.zsFrom, 20, true);
  if (settings & settings::kShowSubject) AppendPadded(line, doc.zsSubject, 40, true);
  return line;
}

}  // namespace orv
