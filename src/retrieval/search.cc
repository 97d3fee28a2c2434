#include "retrieval/search.h"


#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/cores.h"
#include "foundation/settings.h"
#include "reader/read_stored.h"
#include "reader/reader_client.h"
#include "retrieval/search_text.h"
#include "store/folder.h"
#include "store/folder_format.h"
#include "store/read_at.h"
#include "base/text_codec.h"
#include "base/text_fold.h"

namespace orv {

namespace {

// Stored bytes are read in blocks of this size: large enough that a read
// costs little beside the scan, small enough to stay in the cache while
// the scan passes over it.
constexpr std::size_t kReadBlock = 256 * 1024;
// Below this many bytes to scan, threads cost more than they save.
constexpr std::uint64_t kBytesPerThread = 8u << 20;

bool FieldHolds(std::string_view field, std::string_view needle, bool match_case) {
  return ComparableText(field, match_case).find(needle) != std::string::npos;
}

// The stored name (its 12-character form), To, From, Subject, in that order.
bool IndexHolds(const DOC& doc, std::string_view needle, bool match_case) {
  const std::string_view fields[] = {doc.cOldFileName, doc.zsTo, doc.zsFrom, doc.zsSubject};
  for (std::string_view field : fields)
    if (FieldHolds(field, needle, match_case)) return true;
  return false;
}

Status ReadFailure(const DOC& doc, const Status& s) {
  return Status::IOError("?Search: reading document " + std::to_string(doc.iUDI) +
                         " failed: " + s.message());
}

Status EndsEarly(const DOC& doc) {
  return Status::Corruption("?Search: the stored text of document " + std::to_string(doc.iUDI) +
                            " ends before its size of " + std::to_string(doc.ulByteCount) +
                            " bytes");
}

// The decoded text of a document of today's kinds, whose first stored
// bytes are `head`; false for other kinds and when the reader fails (the
// stored bytes are then scanned as they are).
bool DecodedText(const DOC& doc, ConstBytes head, const ReadAtFn& read,
                 std::unique_ptr<ReaderClient>* reader, std::string* text) {
  std::string_view head_view(reinterpret_cast<const char*>(head.data()), head.size());
  ForeignDocument read_doc;
  if (!ReadStoredForeign(doc, head_view, read, reader, &read_doc)) return false;
  *text = std::move(read_doc.text);
  return true;
}

// A decoded text is fed in pieces that start at this size and double up
// to kReadBlock: a text that holds the search text early (a common word)
// is compacted no further than there, a long one still in large blocks.
constexpr std::size_t kFirstTextPiece = 1024;

// Whether the matcher finds its text in a document's whole decoded text.
bool ScanText(std::string_view text, TextMatcher& matcher) {
  matcher.Reset();
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  for (std::size_t at = 0, piece = kFirstTextPiece; at < text.size();
       at += piece, piece = std::min(2 * piece, kReadBlock))
    if (matcher.Feed(ConstBytes(p + at, std::min(piece, text.size() - at)))) return true;
  return matcher.Finish();
}

// Scans one document's stored bytes until the matcher finds the text; of
// a document of today's kinds, the text its reader decodes. With `cancel`
// set it stops between two blocks and sets *cancelled.
Status ScanDocument(const DOC& doc, const ReadAtFn& read, TextMatcher& matcher,
                    std::vector<std::uint8_t>& buffer, std::unique_ptr<ReaderClient>* reader,
                    const std::atomic<bool>* cancel, bool* hit, bool* cancelled) {
  matcher.Reset();
  std::uint64_t at = doc.lpPointer;
  std::uint64_t left = doc.ulByteCount;
  bool first = true;
  while (left > 0) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
      *cancelled = true;
      return Status::Ok();
    }
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    std::size_t got = 0;
    Status s = read(at, Bytes(buffer.data(), want), &got);
    if (!s.ok()) return ReadFailure(doc, s);
    if (got < want) return EndsEarly(doc);
    std::string text;
    if (first && DecodedText(doc, ConstBytes(buffer.data(), got), read, reader, &text)) {
      *hit = ScanText(text, matcher);  // the decoded text is the whole document
      return Status::Ok();
    }
    first = false;
    if (matcher.Feed(ConstBytes(buffer.data(), got))) break;
    at += got;
    left -= got;
  }
  if (left == 0) matcher.Finish();
  *hit = matcher.found();
  return Status::Ok();
}

// The text scans of one Find: the documents to scan, shared by the threads,
// and what each scan gave. The threads take the largest documents first
// (a large one taken last would leave the others idle while one thread
// ends it); each scan's result is kept by its list index, and the hits are
// reported in list order from there.
class TextScans {
 public:
  TextScans(const DocList& docs, const ReadAtFn& read, const TextMatcher& matcher,
            const FindRequest& request)
      : docs_(docs),
        read_(read),
        matcher_(matcher),
        progress_(request.progress),
        decoded_text_(request.decoded_text),
        hit_(docs.size(), 0) {}

  void Add(std::size_t index) {
    pending_.push_back(index);
    bytes_ += docs_[index].ulByteCount;
  }

  void Run(unsigned threads) {
    if (progress_ != nullptr) progress_->to_scan = pending_.size();
    if (threads == 0) threads = UsableCores();
    if (threads > 1)
      std::stable_sort(pending_.begin(), pending_.end(), [this](std::size_t a, std::size_t b) {
        return docs_[a].ulByteCount > docs_[b].ulByteCount;
      });
    std::uint64_t useful = std::max<std::uint64_t>(1, bytes_ / kBytesPerThread);
    threads = static_cast<unsigned>(
        std::min<std::uint64_t>({threads, useful, std::max<std::size_t>(1, pending_.size())}));
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
      try {
        helpers.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;  // fewer threads, same result
      }
    }
    Work();
    for (auto& h : helpers) h.join();
  }

  bool hit(std::size_t index) const { return hit_[index] != 0; }
  // The first document whose scan failed or was cancelled (SIZE_MAX when
  // none was); failure() is Ok when it was cancelled.
  std::size_t failed_at() const { return failed_at_.load(); }
  const Status& failure() const { return failure_; }

 private:
  void Work() {
    TextMatcher matcher = matcher_;
    std::vector<std::uint8_t> buffer(kReadBlock);
    std::unique_ptr<ReaderClient> reader;  // started at the first document that needs it
    std::string kept;                      // a decoded text kept by the index
    for (;;) {
      std::size_t k = next_.fetch_add(1);
      if (k >= pending_.size()) return;
      std::size_t index = pending_[k];
      if (index > failed_at_.load()) continue;  // past a failure nothing counts
      bool hit = false, cancelled = false;
      Status s;
      if (progress_ != nullptr && progress_->cancel.load(std::memory_order_relaxed)) {
        cancelled = true;
      } else if (decoded_text_ && decoded_text_(index, &kept)) {
        hit = ScanText(kept, matcher);
      } else {
        s = ScanDocument(docs_[index], read_, matcher, buffer, &reader,
                         progress_ ? &progress_->cancel : nullptr, &hit, &cancelled);
      }
      if (!s.ok() || cancelled) {
        StopAt(index, s);
        continue;
      }
      hit_[index] = hit ? 1 : 0;
      if (progress_ != nullptr) progress_->scanned.fetch_add(1, std::memory_order_relaxed);
    }
  }

  void StopAt(std::size_t index, const Status& s) {
    std::lock_guard<std::mutex> lock(failure_mutex_);
    if (index < failed_at_.load()) {
      failed_at_.store(index);
      failure_ = s;
    }
  }

  const DocList& docs_;
  const ReadAtFn& read_;
  const TextMatcher& matcher_;
  FindProgress* progress_;
  const std::function<bool(std::size_t, std::string*)>& decoded_text_;
  std::vector<std::size_t> pending_;
  std::uint64_t bytes_ = 0;
  std::vector<std::uint8_t> hit_;  // one byte per document: no two threads share one
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> failed_at_{std::numeric_limits<std::size_t>::max()};
  std::mutex failure_mutex_;
  Status failure_;
};

}  // namespace

std::string CutSearchText(std::string_view text) {
  if (!IsValidUtf8(text)) return std::string(text.substr(0, kMaxSearchText));
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool starts_char = (static_cast<std::uint8_t>(text[i]) & 0xC0) != 0x80;
    if (starts_char && chars++ == kMaxSearchText) return std::string(text.substr(0, i));
  }
  return std::string(text);
}

Status Find(const DocList& docs, const ReadAtFn& read, const FindRequest& request,
            const std::function<void(std::size_t index)>& on_hit) {
  const bool by_index = (request.options & settings::kSearchIndex) != 0;
  const bool by_text = (request.options & settings::kSearchText) != 0;
  const bool match_case = (request.options & settings::kMatchCase) != 0;
  const std::string needle = ComparableText(request.text, match_case);
  const TextMatcher matcher(request.text, match_case);

  std::vector<std::uint8_t> index_hit(docs.size(), 0);
  TextScans scans(docs, read, matcher, request);
  for (std::size_t i = 0; i < docs.size(); ++i) {
    const DOC& doc = docs[i];
    if (by_index && IndexHolds(doc, needle, match_case))
      index_hit[i] = 1;
    else if (by_text && matcher.possible() && (doc.wDocStatus & kStatusExternal) == 0 &&
             doc.ulByteCount > 0 && (!request.may_hold || request.may_hold(i)))
      scans.Add(i);
  }
  scans.Run(request.threads);

  std::size_t end = std::min(docs.size(), scans.failed_at());
  for (std::size_t i = 0; i < end; ++i)
    if (index_hit[i] != 0 || scans.hit(i)) on_hit(i);
  if (end == docs.size()) return Status::Ok();
  if (request.progress != nullptr && scans.failure().ok()) request.progress->stopped = true;
  return scans.failure();
}

Status Find(const Folder& folder, const FindRequest& request,
            const std::function<void(std::size_t index)>& on_hit) {
  return Find(folder.docs(), ReaderOf(folder), request, on_hit);
}

}  // namespace orv
