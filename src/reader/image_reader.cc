/*
 * Reads the text out of a TIFF, PNG or JPEG held in memory. ReadImage finds the number of pages
 * and gives RecognisePages two callbacks, one for a page's size and one that decodes it;
 * JoinPageTexts then makes one text of the results. Both callbacks go through the same header
 * check, so a page with a bad header is refused before its pixels are decoded. As long as one page
 * succeeds the call succeeds, and a failed page leaves a line in the text.
 */
#include "reader/image_reader.h"

#include <leptonica/allheaders.h>
#include <tiffio.h>

#include <cstdio>
#include <mutex>

#include "reader/page_recognition.h"

namespace orv {

namespace {

// The lengths are spelled out because both signatures hold a NUL, at which a plain literal would
// end. Input shorter than four bytes compares unequal.
bool IsTiff(std::string_view bytes) {
  return bytes.substr(0, 4) == std::string_view("II*\0", 4) ||
         bytes.substr(0, 4) == std::string_view("MM\0*", 4);
}

void Quiet() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    setMsgSeverity(L_SEVERITY_NONE);
  });
}

// The pages of a TIFF, counted from its directories without decoding one.
int TiffPages(std::string_view bytes) {
  // Mode "rb" only reads, so casting the const away changes nothing in the caller's bytes.
  FILE* file = ::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  if (!file) return 0;
  l_int32 n = 0;
  // A failed count becomes 0, which ReadImage reports as a damaged TIFF.
  if (tiffGetCount(file, &n) != 0) n = 0;
  std::fclose(file);
  return n;
}

}  // namespace

// The closing note follows from the two counts: 50 texts of 60 pages give "Pages 51 to 60".
std::string JoinPageTexts(const std::vector<PageText>& texts, std::int64_t pages) {
  std::string out;
  const bool several = pages > 1;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (several) {
      if (!out.empty()) out += "\n";
      out += "— Page " + std::to_string(i + 1) + " of " + std::to_string(pages) + " —\n\n";
    }
    if (!texts[i].status.ok())
      out += "[This page could not be recognised: " + texts[i].status.message() + ".]\n";
    else if (!texts[i].text.empty())
      out += texts[i].text + "\n";
  }
  if (pages > static_cast<std::int64_t>(texts.size()))
    out += "\n[Pages " + std::to_string(texts.size() + 1) + " to " + std::to_string(pages) +
           " were not recognised: the reader recognises the first " +
           std::to_string(kMaxRecognisedPages) + " pages of a document.]\n";
  return out;
}

Status ReadImage(std::string_view bytes, int /*depth*/, ForeignDocument* out) {
  out->kind = Kind::kImage;
  if (!RecognitionWanted()) return Status::Ok();
  Quiet();
  const auto* data = reinterpret_cast<const l_uint8*>(bytes.data());
  const bool tiff = IsTiff(bytes);
  const int pages = tiff ? TiffPages(bytes) : 1;
  if (pages <= 0) return Status::Corruption("the TIFF is damaged: it has no page that can be read");
  // The page's header, its size checked, before anything is decoded.
  auto header = [&](int page, l_int32* w, l_int32* h) -> Status {
    l_int32 bps = 0, spp = 0, res = 0, cmap = 0, format = 0;
    l_ok bad = tiff ? readHeaderMemTiff(data, bytes.size(), page, w, h, &bps, &spp, &res, &cmap,
                                        &format)
                    : pixReadHeaderMem(data, bytes.size(), &format, w, h, &bps, &spp, &cmap);
    // Multiplied in 64 bits, so that odd header values cannot overflow: 16 bits by 4 samples is 64
    // and passes, 32 by 4 is 128 and is refused.
    if (bad != 0 || static_cast<std::int64_t>(bps) * spp > 64)
      return Status::Corruption("page " + std::to_string(page + 1) + " is damaged");
    return CheckPageSize(page, *w, *h);
  };
  PageSizer size = [&](int page, std::int64_t* pixels) -> Status {
    l_int32 w = 0, h = 0;
    Status s = header(page, &w, &h);
    *pixels = std::int64_t{w} * h;
    return s;
  };
  PageLoader load = [&](int page, Pix** pix) -> Status {
    l_int32 w = 0, h = 0;
    if (Status s = header(page, &w, &h); !s.ok()) return s;
    *pix = tiff ? pixReadMemTiff(data, bytes.size(), page) : pixReadMem(data, bytes.size());
    if (*pix == nullptr) return Status::Corruption("page " + std::to_string(page + 1) + " is damaged");
    // What was decoded must be what the header declared.
    if (pixGetWidth(*pix) != w || pixGetHeight(*pix) != h) {
      // Frees the picture and nulls the pointer, so a failed load hands over nothing to release.
      pixDestroy(pix);
      return Status::Corruption("page " + std::to_string(page + 1) + " is damaged");
    }
    return Status::Ok();
  };
  std::vector<RecognisedPage> recognised = RecognisePages(pages, size, load);
  std::vector<PageText> texts;
  bool any = false;
  for (RecognisedPage& page : recognised) {
    any = any || page.status.ok();
    texts.push_back({page.status, std::move(page.text)});
  }
  // With no page recognised, the first page's message stands for the whole document.
  if (!any) return texts.empty() ? Status::Corruption("the image is damaged")
                                 : Status::Corruption(texts[0].status.message());
  out->text = JoinPageTexts(texts, pages);
  if (std::string note = RecognitionLanguagesNote(); !note.empty())
    out->text += "\n[" + note + "]\n";
  out->recognised = true;
  return Status::Ok();
}

}  // namespace orv
