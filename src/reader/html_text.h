// The text of an HTML part, as a reader sees it: tags dropped, the content
// of scripts, styles and the head's title dropped, character references
// decoded (numeric ones and every HTML5 name), runs of blanks and line ends made one blank, and block elements
// (paragraphs, line breaks, list items, headings, table rows, divisions)
// starting new lines; table cells (and images, form fields) stand apart
// by a blank. Input and output are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace orv {

std::string HtmlToText(std::string_view html);

// The charset a <meta charset> or <meta http-equiv content="...;
// charset=..."> of the first 1024 bytes names, lower-cased; empty when
// none.
std::string MetaCharset(std::string_view html);

}  // namespace orv
