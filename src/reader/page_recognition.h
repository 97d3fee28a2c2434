// Text recognition of page images in the reader helper (Tesseract 5 on
// Leptonica's images), shared by the image reader and the PDF reader's
// pages without text.
//
// Bounds: a page's declared width, height and pixel count are checked
// before it is decoded (CheckPageSize); at most kMaxRecognisedPages pages
// of a document are recognised; each page adds kPageCpuSeconds to the
// helper's processor-time limit, so that the limit is one of pages, not
// of documents. Pages are recognised side by side, one engine a thread
// (the engine's own OpenMP threads are off: the helper runs with
// OMP_THREAD_LIMIT=1).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/status.h"

struct Pix;

namespace orv {

inline constexpr int kMaxRecognisedPages = 100;
inline constexpr std::int64_t kMaxPageSide = 32768;
inline constexpr std::int64_t kMaxPagePixels = 80'000'000;
inline constexpr int kPageCpuSeconds = 15;
// Pages recognised at once, at most; and the memory they may take
// together (half the helper's address space), each page reckoned at
// kPageBytesPerPixel for its decoded image, the engine's copies and its
// working memory: a few pages of the largest size are recognised one
// after the other, letters of A4 side by side.
inline constexpr int kMaxRecognitionThreads = 8;
inline constexpr std::int64_t kRecognitionMemory = std::int64_t{1536} << 20;
inline constexpr std::int64_t kPageBytesPerPixel = 10;

// What the request in hand asks for (reader_main.cc sets it): the
// languages ("deu+eng"; empty: English) and whether to recognise at all
// (not when only the fields are wanted).
void SetRecognitionRequest(std::string languages, bool recognise);
bool RecognitionWanted();

// Ok for a page (0-based `page`) of `width` × `height` pixels that may be
// decoded; otherwise the reason, naming the page.
Status CheckPageSize(int page, std::int64_t width, std::int64_t height);

// Decodes one page (0-based) into *pix (ownership passes), its size
// checked first; a failure names the page.
using PageLoader = std::function<Status(int page, Pix** pix)>;
// The pixels a page declares, before it is decoded (for the memory it
// will take); a failure names the page.
using PageSizer = std::function<Status(int page, std::int64_t* pixels)>;

struct RecognisedPage {
  Status status;     // the page's failure, when it has one
  std::string text;  // blocks, paragraphs and lines as the engine lays them out
};

// Recognises pages 0 .. count-1 (count at most kMaxRecognisedPages);
// loads are one at a time, recognition side by side.
std::vector<RecognisedPage> RecognisePages(int count, const PageSizer& size,
                                           const PageLoader& load);

// A note on the languages asked for without data installed; empty when
// all are there.
std::string RecognitionLanguagesNote();

}  // namespace orv
