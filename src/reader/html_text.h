// The text of an HTML part, as a reader sees it: tags dropped, the content
// of scripts, styles and the head's title dropped, character references
// decoded, runs of blanks and line ends made one blank, and block elements
// (paragraphs, line breaks, list items, headings, table rows, divisions)
// starting new lines. Input and output are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace orv {

std::string HtmlToText(std::string_view html);

}  // namespace orv
