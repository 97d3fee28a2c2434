// The pages of a PDF that carry no text (scans printed to PDF, faxes
// kept as PDF), rendered with poppler and their text recognised
// (page_recognition.h). A page with text keeps poppler's text.
#pragma once

#include <string>
#include <vector>

namespace poppler {
class document;
}

namespace orv {

// The resolution pages are rendered at, lowered for a page whose size
// would pass kMaxPagePixels at it.
inline constexpr double kPdfRenderDpi = 300;

// Recognises the pages of `doc` whose text in `page_texts` (one a page,
// in order) is blank, up to kMaxRecognisedPages of them, and puts their
// text in its place; true when one was recognised. Nothing when
// recognition is not wanted (RecognitionWanted).
bool RecognisePagesWithoutText(poppler::document& doc, std::vector<std::string>* page_texts);

}  // namespace orv
