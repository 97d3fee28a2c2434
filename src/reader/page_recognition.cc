/*
 * Turns page images into text with Tesseract engines that are pooled between calls. RecognisePages
 * copies the request's languages, then its workers draw page indices from one counter: a page is
 * sized, waits for room in the memory budget, is loaded, brought to a resolution that suits the
 * engine and recognised. SetRecognitionRequest must run before RecognisePages to have an effect on
 * it. A failure stays in the status of its own page, so the remaining pages are still tried.
 */
#include "reader/page_recognition.h"

#include <leptonica/allheaders.h>
#include <sys/resource.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "base/cores.h"
#include "reader/recognition.h"

namespace orv {

namespace {

std::mutex request_mutex;
std::string request_languages = "eng";
bool request_recognise = true;

// The languages of the request that have data; English when none has.
std::string UsableLanguages(const std::string& asked) {
  std::vector<std::string> missing = MissingLanguages(asked);
  std::string usable;
  std::size_t at = 0;
  while (at <= asked.size()) {
    // A missing '+' gives npos, which is clipped to the length, so the last language is taken too
    // and `at` then passes the end. "deu+xyz+eng" without data for xyz becomes "deu+eng".
    std::size_t plus = std::min(asked.find('+', at), asked.size());
    std::string one = asked.substr(at, plus - at);
    if (!one.empty() && std::find(missing.begin(), missing.end(), one) == missing.end())
      usable += (usable.empty() ? "" : "+") + one;
    at = plus + 1;
  }
  // The fallback is not checked against the installed data; if English is missing as well,
  // EnginePool::Take reports it.
  return usable.empty() ? "eng" : usable;
}

// Engines kept between pages and documents: loading a language's model
// takes longer than recognising a page.
class EnginePool {
 public:
  std::unique_ptr<tesseract::TessBaseAPI> Take(const std::string& languages, Status* failure) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The match is on the exact string, so "deu+eng" and "eng+deu" are kept as different
      // engines.
      for (auto it = idle_.begin(); it != idle_.end(); ++it)
        if (it->first == languages) {
          auto engine = std::move(it->second);
          idle_.erase(it);
          return engine;
        }
    }
    // The lock is already released here, so a slow load does not hold up threads that take or give
    // back other engines.
    auto engine = std::make_unique<tesseract::TessBaseAPI>();
    const std::string data = LanguageDataDirectory();
    if (engine->Init(data.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
      *failure = Status::NotFound("the text recognition's language data (" + languages +
                                  ") could not be loaded from " + data);
      return nullptr;
    }
    engine->SetPageSegMode(tesseract::PSM_AUTO);
    engine->SetVariable("debug_file", "/dev/null");
    return engine;
  }
  void Give(const std::string& languages, std::unique_ptr<tesseract::TessBaseAPI> engine) {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.emplace_back(languages, std::move(engine));
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::unique_ptr<tesseract::TessBaseAPI>>> idle_;
};

EnginePool& Engines() {
  static EnginePool* pool = new EnginePool;  // lives as long as the helper
  return *pool;
}

// One more page's share of processor time on the helper's limit.
void AddPageCpuTime() {
  // The limit belongs to the whole process and is read, raised and written back. Without the mutex
  // two workers could start from the same old value and one page's share would be lost.
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  rlimit r{};
  if (::getrlimit(RLIMIT_CPU, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return;
  r.rlim_cur = std::min<rlim_t>(r.rlim_cur + kPageCpuSeconds, r.rlim_max);
  ::setrlimit(RLIMIT_CPU, &r);
}

// The page as the engine reads it best: of 1, 8 or 32 bits a pixel
// without a colour map, and at about 300 dpi in both directions (a fax's
// 204 × 98 or 204 × 196 dpi is scaled up, so that its letters are as tall
// as they are wide).
Pix* Normalised(Pix* pix, int* dpi) {
  l_int32 xres = 0, yres = 0;
  pixGetResolution(pix, &xres, &yres);
  // A missing resolution is taken from the other direction; with neither known, 300 is assumed and
  // the page is not scaled.
  if (xres <= 0) xres = yres > 0 ? yres : 300;
  if (yres <= 0) yres = xres;
  Pix* out = nullptr;
  int depth = pixGetDepth(pix);
  if (pixGetColormap(pix) != nullptr || (depth != 1 && depth != 8 && depth != 32))
    out = pixConvertTo8(pix, 0);
  // Directions are scaled separately: a fax of 1728 × 1078 pixels at 204 × 98 dpi gets factors of
  // about 1.47 and 3.06 and becomes about 2541 × 3300.
  double sx = xres < 250 ? 300.0 / xres : 1.0, sy = yres < 250 ? 300.0 / yres : 1.0;
  const double scaled = double(pixGetWidth(pix)) * sx * double(pixGetHeight(pix)) * sy;
  if ((sx != 1.0 || sy != 1.0) && scaled <= double(kMaxPagePixels) &&
      pixGetWidth(pix) * sx <= kMaxPageSide && pixGetHeight(pix) * sy <= kMaxPageSide) {
    Pix* grey = out ? out : pixConvertTo8(pix, 0);
    Pix* big = grey ? pixScale(grey, static_cast<float>(sx), static_cast<float>(sy)) : nullptr;
    // When `grey` is the converted image in `out`, it is released below through `out`; destroying
    // it here too would release it twice.
    if (grey != out) pixDestroy(&grey);
    if (big) {
      pixDestroy(&out);
      out = big;
      xres = static_cast<int>(std::lround(xres * sx));
    }
  }
  *dpi = xres;
  // The caller gets a reference of its own either way, a new image or a clone, and must destroy it
  // without regard to `pix`.
  return out ? out : pixClone(pix);
}

RecognisedPage RecognisePage(Pix* pix, tesseract::TessBaseAPI* engine) {
  RecognisedPage page;
  int dpi = 300;
  Pix* image = Normalised(pix, &dpi);
  if (!image) {
    page.status = Status::Full("it needs more memory than the reader may use");
    return page;
  }
  engine->SetImage(image);
  // The resolution is set after SetImage because it applies to the image the engine currently
  // holds.
  engine->SetSourceResolution(dpi);
  std::unique_ptr<char[]> text(engine->GetUTF8Text());
  // Drops this page's image and results but keeps the loaded model, so the engine can take the
  // next page.
  engine->Clear();
  pixDestroy(&image);
  if (text) page.text = text.get();
  while (!page.text.empty() && (page.text.back() == '\n' || page.text.back() == ' '))
    page.text.pop_back();
  return page;
}

}  // namespace

void SetRecognitionRequest(std::string languages, bool recognise) {
  std::lock_guard<std::mutex> lock(request_mutex);
  request_languages = languages.empty() ? "eng" : std::move(languages);
  request_recognise = recognise;
}

bool RecognitionWanted() {
  std::lock_guard<std::mutex> lock(request_mutex);
  return request_recognise;
}

std::string RecognitionLanguagesNote() {
  std::lock_guard<std::mutex> lock(request_mutex);
  return MissingLanguagesNote(request_languages);
}

Status CheckPageSize(int page, std::int64_t width, std::int64_t height) {
  // The sides are compared first, so the product is at most 32768 × 32768 and cannot overflow.
  // 10000 × 8000 is exactly 80 million and passes.
  if (width > 0 && height > 0 && width <= kMaxPageSide && height <= kMaxPageSide &&
      width * height <= kMaxPagePixels)
    return Status::Ok();
  return Status::Full("page " + std::to_string(page + 1) + " is " + std::to_string(width) +
                      " × " + std::to_string(height) +
                      " pixels, more than the reader decodes (at most " +
                      std::to_string(kMaxPagePixels / 1'000'000) + " million pixels and " +
                      std::to_string(kMaxPageSide) + " a side)");
}

std::vector<RecognisedPage> RecognisePages(int count, const PageSizer& size,
                                           const PageLoader& load) {
  count = std::clamp(count, 0, kMaxRecognisedPages);
  // Sized before the threads start and never resized, so workers may write to different elements
  // without a lock.
  std::vector<RecognisedPage> pages(static_cast<std::size_t>(count));
  std::string languages;
  {
    std::lock_guard<std::mutex> lock(request_mutex);
    languages = UsableLanguages(request_languages);
  }
  setMsgSeverity(L_SEVERITY_NONE);
  std::mutex load_mutex;
  std::atomic<int> next{0};
  // The memory of the pages in hand: a page waits while others hold so
  // much that it would pass kRecognitionMemory (one alone always goes).
  std::mutex memory_mutex;
  std::condition_variable memory_freed;
  std::int64_t in_hand = 0;
  auto work = [&] {
    Status failure;
    std::unique_ptr<tesseract::TessBaseAPI> engine;
    for (int i; (i = next++) < count;) {
      RecognisedPage& page = pages[static_cast<std::size_t>(i)];
      // A worker loads its engine at its first page and keeps it for later ones. If loading fails,
      // the page gets the reason and the next page tries again.
      if (!engine && !(engine = Engines().Take(languages, &failure))) {
        page.status = failure;
        continue;
      }
      std::int64_t pixels = 0;
      {
        std::lock_guard<std::mutex> lock(load_mutex);
        page.status = size(i, &pixels);
      }
      if (!page.status.ok()) continue;
      const std::int64_t cost = pixels * kPageBytesPerPixel;
      {
        std::unique_lock<std::mutex> lock(memory_mutex);
        // An A4 page at 300 dpi has about 8.7 million pixels and counts as 87 MB of the 1.6 GB
        // budget. The test for zero lets a page pass that alone exceeds the budget; without it
        // that page would wait forever.
        memory_freed.wait(lock, [&] { return in_hand == 0 || in_hand + cost <= kRecognitionMemory; });
        in_hand += cost;
      }
      Pix* pix = nullptr;
      {
        std::lock_guard<std::mutex> lock(load_mutex);
        page.status = load(i, &pix);
      }
      if (page.status.ok() && pix) {
        AddPageCpuTime();
        page = RecognisePage(pix, engine.get());
      } else if (page.status.ok()) {
        page.status = Status::Corruption("page " + std::to_string(i + 1) + " is damaged");
      }
      // The image is released before its cost is given back, so that the budget does not count
      // memory as free while it is still held. No path leaves the loop body between reserving and
      // this point.
      pixDestroy(&pix);
      {
        std::lock_guard<std::mutex> lock(memory_mutex);
        in_hand -= cost;
      }
      // Waiting pages have different costs, so all are woken to test whether they fit now.
      memory_freed.notify_all();
    }
    if (engine) Engines().Give(languages, std::move(engine));
  };
  const int threads = std::min({static_cast<int>(UsableCores()), kMaxRecognitionThreads, count});
  std::vector<std::thread> helpers;
  // Starts at 1 because the calling thread works as well; with a count of zero no thread is
  // started and the result is empty.
  for (int t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  // The workers use this function's locals by reference, so they must end before it returns.
  for (std::thread& t : helpers) t.join();
  return pages;
}

}  // namespace orv
