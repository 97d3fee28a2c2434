/*
 * Fills in the text of PDF pages that have none by rendering them and recognising the images. The
 * blank pages are gathered into a list, and RecognisePages works on positions in that list,
 * calling back for a page's size and later for its image. Both callbacks use the same measurement,
 * so the size that was checked and budgeted is the size rendered. They share one poppler document,
 * which relies on RecognisePages making these calls one at a time.
 */
#include "reader/pdf_pages.h"

#include <leptonica/allheaders.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "reader/page_recognition.h"

namespace orv {

namespace {

bool Blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\f") == std::string::npos;
}

// A grey image of poppler's as a Leptonica image of 8 bits a pixel.
Pix* PixOf(const poppler::image& image) {
  const int w = image.width(), h = image.height();
  Pix* pix = pixCreate(w, h, 8);
  if (!pix) return nullptr;
  l_uint32* data = pixGetData(pix);
  const int wpl = pixGetWpl(pix);
  const char* rows = image.const_data();
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(rows + std::size_t(y) * image.bytes_per_row());
    l_uint32* line = data + std::size_t(y) * wpl;
    // Leptonica packs pixels into 32-bit words whose byte order depends on the machine; the macro
    // puts each pixel in its place, where a plain copy of the row could scramble them.
    for (int x = 0; x < w; ++x) SET_DATA_BYTE(line, x, row[x]);
  }
  pixSetResolution(pix, 300, 300);
  return pix;
}

}  // namespace

bool RecognisePagesWithoutText(poppler::document& doc, std::vector<std::string>* page_texts) {
  if (!RecognitionWanted() || !poppler::page_renderer::can_render()) return false;
  std::vector<int> blank;
  for (int i = 0; i < static_cast<int>(page_texts->size()); ++i)
    if (Blank((*page_texts)[static_cast<std::size_t>(i)])) blank.push_back(i);
  if (blank.empty()) return false;
  const int count = std::min<int>(static_cast<int>(blank.size()), kMaxRecognisedPages);
  // The resolution a page is rendered at and its size there, checked.
  auto measure = [&](int at, poppler::page& page, double* dpi, std::int64_t* w,
                     std::int64_t* h) -> Status {
    poppler::rectf box = page.page_rect(poppler::media_box);
    double inches_w = std::abs(box.width()) / 72.0, inches_h = std::abs(box.height()) / 72.0;
    // The box is measured before rotation, so a page turned by a quarter has its sides swapped to
    // match the rendered image.
    if (page.orientation() == poppler::page::landscape ||
        page.orientation() == poppler::page::seascape)
      std::swap(inches_w, inches_h);
    *dpi = kPdfRenderDpi;
    // A page of 100 × 100 inches is lowered to about 89.4 dpi by the pixel limit and becomes 8944
    // × 8944. One of 200 × 200 inches would need about 44.7 dpi, so it is measured at 300 and
    // CheckPageSize refuses it. A side of zero skips the division and is refused there as well.
    if (inches_w > 0 && inches_h > 0) {
      *dpi = std::min(*dpi, std::sqrt(double(kMaxPagePixels) / (inches_w * inches_h)));
      *dpi = std::min(*dpi, double(kMaxPageSide) / std::max(inches_w, inches_h));
    }
    // Below 50 dpi no text can be read: the page is refused at its size at 300.
    const double at_dpi = *dpi < 50 ? kPdfRenderDpi : *dpi;
    *w = static_cast<std::int64_t>(inches_w * at_dpi);
    *h = static_cast<std::int64_t>(inches_h * at_dpi);
    return CheckPageSize(at, *w, *h);
  };
  PageSizer size = [&](int k, std::int64_t* pixels) -> Status {
    // `k` counts blank pages, not pages of the document: with blank pages at 1 and 4, k = 1 means
    // page 4.
    const int at = blank[static_cast<std::size_t>(k)];
    std::unique_ptr<poppler::page> page(doc.create_page(at));
    if (!page) return Status::Corruption("page " + std::to_string(at + 1) + " is damaged");
    double dpi = 0;
    std::int64_t w = 0, h = 0;
    Status s = measure(at, *page, &dpi, &w, &h);
    *pixels = w * h;
    return s;
  };
  PageLoader load = [&](int k, Pix** pix) -> Status {
    const int at = blank[static_cast<std::size_t>(k)];
    std::unique_ptr<poppler::page> page(doc.create_page(at));
    if (!page) return Status::Corruption("page " + std::to_string(at + 1) + " is damaged");
    double dpi = 0;
    std::int64_t w = 0, h = 0;
    if (Status s = measure(at, *page, &dpi, &w, &h); !s.ok()) return s;
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_render_hints(poppler::page_renderer::antialiasing |
                              poppler::page_renderer::text_antialiasing);
    poppler::image image = renderer.render_page(page.get(), dpi, dpi);
    if (!image.is_valid()) return Status::Corruption("page " + std::to_string(at + 1) + " cannot be rendered");
    *pix = PixOf(image);
    // Replaces the 300 set by PixOf with the resolution really used, which the recogniser reads to
    // decide on scaling. Ownership of the image passes to RecognisePages, which destroys it.
    if (*pix) pixSetResolution(*pix, static_cast<int>(dpi), static_cast<int>(dpi));
    return *pix ? Status::Ok() : Status::Full("page " + std::to_string(at + 1) + " needs more memory than the reader may use");
  };
  std::vector<RecognisedPage> recognised = RecognisePages(count, size, load);
  bool any = false;
  for (int k = 0; k < count; ++k) {
    RecognisedPage& page = recognised[static_cast<std::size_t>(k)];
    std::string& text = (*page_texts)[static_cast<std::size_t>(blank[static_cast<std::size_t>(k)])];
    if (!page.status.ok()) {
      text = "[This page could not be recognised: " + page.status.message() + ".]\n";
    } else if (!page.text.empty()) {
      text = page.text + "\n";
      any = true;
    }
  }
  // With 130 blank pages, 100 are tried and the note speaks of 30 more. back() is valid because a
  // blank page exists.
  if (static_cast<int>(blank.size()) > count)
    page_texts->back() += "\n[" + std::to_string(blank.size() - count) +
                          " more pages without text were not recognised: the reader recognises " +
                          std::to_string(kMaxRecognisedPages) + " pages of a document.]\n";
  return any;
}

}  // namespace orv
