// The open folder's catalogue as the window uses it (catalogue/catalogue.h):
// read when the folder opens or grows, the whole names and fields and a
// Tags column in the listing, catalogue documents left out of it unless
// View > Show catalogue documents, and the edits not yet written.
//
// The pending rule: single additions from the window (one file each) and
// tag and note edits are not written at once, each as a document of its
// own (IDs are few: 65,535 per folder). They are kept here and written
// together as one catalogue with the next addition of several files, when
// the folder is closed, or kPendingDelay after the last change (the
// window's timer). A crash can lose the newest names, tags or notes, never
// a document.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "foundation/listing_order.h"
#include "intake/document_info.h"
#include "store/folder.h"

namespace orv {

inline constexpr std::chrono::minutes kPendingDelay{3};

class CatalogueState {
 public:
  // Reads the catalogues of `folder` (null: none open) and applies the
  // pending lines again.
  void Load(const Folder* folder);
  // The quick step of loading, for the window: until Take brings the
  // catalogues read beside it (catalogue_reader.h), the documents that are
  // catalogues by their entries are left out of the listing.
  void Begin(const Folder* folder);
  void Take(catalogue::Catalogue read);
  void Clear();

  const catalogue::Catalogue& catalogue() const { return catalogue_; }
  const catalogue::Facts* Find(std::uint16_t id) const { return catalogue_.Find(id); }

  bool show_catalogues() const { return show_; }
  // Whether a document of the folder has tags (the listing then shows Tags).
  bool has_tags() const { return tags_; }
  void set_show_catalogues(bool show) { show_ = show; }
  // The list positions the listing leaves out.
  std::vector<std::size_t> Hidden(const DocList& docs) const;

  // The listing's header and lines: whole texts, and a Tags column when
  // any document of the folder has tags.
  std::string Header(std::uint16_t settings, const SortOrder& order) const;
  std::string Line(const DOC& doc, std::uint16_t settings) const;
  // The widest line, in characters (iCharDOC).
  int Width(const DocList& docs, std::uint16_t settings) const;

  // Edits kept for later, applied to what the window shows at once.
  void Keep(const std::vector<catalogue::Line>& lines);
  bool pending() const { return !pending_.empty(); }
  std::size_t pending_count() const { return pending_.size(); }
  // Writes the pending lines (and `more`) to `folder` as one catalogue;
  // nothing when there are none. The lines stay pending when it fails.
  Status Write(Folder& folder, const std::vector<catalogue::Line>& more = {});

 private:
  catalogue::Catalogue catalogue_;
  std::vector<catalogue::Line> pending_;
  bool show_ = false;
  bool read_ = false;  // the catalogues are read (Load, Take)
  bool tags_ = false;  // some document has tags
  // Width's answer for a settings word and a number of documents.
  mutable int width_settings_ = -1;
  mutable std::size_t width_docs_ = 0;
  mutable int width_ = 0;
};

// The lines that keep what adding `pending` as `added` lost (its whole
// name, and each whole field the details form cut of what it read).
Status AdditionLines(const Folder& folder, const DOC& added, const PendingDocument& pending,
                     const DocumentInfo& read, std::vector<catalogue::Line>* out);

// "+tax -draft 2026" as lines for `doc`: a word without a sign adds the tag.
// Fails on a word that is no tag.
Status TagEditLines(const Folder& folder, const DOC& doc, const std::string& words,
                    std::vector<catalogue::Line>* out);

// The tags all of `docs` (list positions) have, blank-separated.
std::string CommonTags(const CatalogueState& state, const DocList& docs,
                       const std::vector<std::size_t>& positions);

}  // namespace orv
