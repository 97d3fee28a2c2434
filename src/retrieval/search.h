// Find: the documents of a folder whose index fields or stored text hold a
// search text.
//
// Documents are taken in list order. With the "search index" option the
// fields are tested first, in this order: the stored name in its
// 12-character form without a dot ("LETTER  TXT "), To, From, Subject; the
// first field that holds the text makes the document a hit and nothing
// else of it is looked at. Otherwise, with the "search document text"
// option, the stored bytes are scanned as search_text.h describes, unless
// the document is kept on an external volume; the scan of a document stops
// at its first match. Of a mail, mbox, PDF, DOCX or ODT document the text
// its reader decodes (reader/reader_client.h) is scanned in place of its
// stored bytes, or that text as kept from an earlier reading when the
// request gives it (decoded_text); when the reader fails, the stored bytes. Fields and text
// are compared decoded, character by character (store/text_fold.h), and
// without "match case" case-folded. An empty search text is held by every
// field, and by every stored text with a line feed or a kept character.
//
// Find only reads: nothing in the folder or its list changes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/coding.h"
#include "store/doc.h"
#include "store/read_at.h"
#include "base/status.h"

namespace orv {

class Folder;

// The Search For field takes at most this many characters.
constexpr std::size_t kMaxSearchText = 119;
// The line the result list shows when nothing was found.
inline constexpr char kNoMatchLine[] = ".... No Match ....";

// The text typed or given, cut to kMaxSearchText characters (UTF-8 code
// points; bytes when the text is not valid UTF-8).
std::string CutSearchText(std::string_view text);

// How far a Find is, shared with another thread that shows it and may stop
// it. Cancel stops Find between two blocks of stored text: the hits it
// reports are then those of the documents before the first one it did not
// finish, all of them in list order, and `stopped` is set.
struct FindProgress {
  std::atomic<bool> cancel{false};      // set by the other thread to stop
  std::atomic<std::size_t> scanned{0};  // stored texts scanned so far
  std::atomic<std::size_t> to_scan{0};  // stored texts to scan, once known
  bool stopped = false;                 // set by Find when Cancel cut it short
};

struct FindRequest {
  std::string_view text;      // the search text as bytes (UTF-8 when typed)
  std::uint16_t options = 0;  // settings bits kSearchIndex, kSearchText, kMatchCase
  // Threads scanning stored text: 0 picks from the machine (one a core),
  // 1 scans on the calling thread only. Hits come in list order either way.
  unsigned threads = 0;
  // When set, the stored text of a document whose list index it says no
  // to is not scanned: it cannot hold the text (an index that knows it).
  // Called on the calling thread, once per document Find would scan.
  std::function<bool(std::size_t index)> may_hold;
  // When set, the text the reader decodes of document `index` as kept
  // from an earlier reading by one that knows it current (the index's
  // decoded texts): true with *text set, and Find scans it in place of the
  // document, whose bytes are then not read; false, and the document is
  // read as usual. Called on Find's scanning threads, several at once.
  std::function<bool(std::size_t index, std::string* text)> decoded_text;
  // When set, Find counts its progress in it and stops at its Cancel.
  FindProgress* progress = nullptr;
};

// Runs Find over `docs`, reading stored bytes through `read`; on_hit gets
// the list index of each hit, in list order, on the calling thread. A read
// that fails, or a document whose bytes end early, stops Find with that
// failure; the hits before that document have been reported.
Status Find(const DocList& docs, const ReadAtFn& read, const FindRequest& request,
            const std::function<void(std::size_t index)>& on_hit);

// Find over the open folder's list and file.
Status Find(const Folder& folder, const FindRequest& request,
            const std::function<void(std::size_t index)>& on_hit);

}  // namespace orv
