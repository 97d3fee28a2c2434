// The Search dialog ("SRCHBOX"): a search text, the option boxes, Find, and
// the listing lines of the documents found, from which the user picks
// documents to extract or to view.
//
// The dialog runs Find (retrieval/search.h) over the open folder and shows
// each hit's listing line with the columns of wSettings. The option boxes
// flip their bits in a working copy of the settings word; every way out
// (Cancel and Escape too) hands the working copy back, so option changes
// are kept even when the dialog is cancelled. It ends with:
//
//   Cancel, Escape, closing                     0
//   Extract or a double click, with a choice    kSearchExtract, selected() the documents
//   Extract or a double click, no choice        0, selected() empty
//   View                                        kSearchView, selected() possibly empty
//
// Selecting only the ".... No Match ...." line chooses nothing.
#pragma once

#include <QDialog>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/ids.h"
#include "retrieval/search.h"
#include "base/status.h"

class QLineEdit;
class QListWidget;

namespace orv {
class Folder;
}

namespace orv::ui {

class Search : public QDialog {
  Q_OBJECT

 public:
  // Control numbers.
  static constexpr int kIdLabel = kSearchIdLabel;
  static constexpr int kIdText = kSearchIdText;
  static constexpr int kIdResults = kSearchIdResults;
  static constexpr int kIdFind = kSearchIdFind;
  static constexpr int kIdSearchIndex = kSearchIdSearchIndex;
  static constexpr int kIdSearchText = kSearchIdSearchText;
  static constexpr int kIdMatchCase = kSearchIdMatchCase;
  static constexpr int kIdLaunch = kSearchIdLaunch;
  static constexpr int kIdDeleteUnmodified = kSearchIdDeleteUnmodified;
  static constexpr int kIdView = kSearchIdView;

  // `folder` is the open folder, or nullptr when none is open (Find then
  // finds nothing); it must outlive the dialog. `settings` is wSettings: the
  // dialog starts from it and writes the options back to it on every way
  // out; the caller saves the profile when settings_changed().
  Search(const Folder* folder, std::uint16_t* settings, QWidget* parent = nullptr);

  // The chosen documents as list indices, in the order of their lines.
  const std::vector<std::size_t>& selected() const { return selected_; }
  // Whether the dialog changed *settings.
  bool settings_changed() const { return *settings_ != start_settings_; }

  // Runs Find with the text and options as they stand (the Find button).
  // The dialog stays alive meanwhile; a Find that takes more than half a
  // second shows a progress window whose Cancel stops it with the hits
  // found so far, in list order (the title then says "(cancelled)").
  // Closing the dialog during a Find stops it too.
  void RunFind();

  // Given a search text, fills in what an index can tell Find: which
  // documents cannot hold it (FindRequest::may_hold) and the decoded texts
  // it keeps (FindRequest::decoded_text). Find reads every document
  // without it.
  using IndexHelp = std::function<void(std::string_view text, FindRequest* request)>;
  void SetIndexHelp(IndexHelp help) { index_help_ = std::move(help); }

  // How long a Find runs before its progress window shows (half a second);
  // a test shortens it to see the window on a small folder.
  void SetProgressAfterMs(int ms) { progress_after_ms_ = ms; }

  void done(int result) override;

 private:
  int progress_after_ms_ = 500;
  IndexHelp index_help_;
  Status FindWithProgress(std::vector<std::size_t>* found, bool* out_of_memory);
  void ToggleOption(int id, std::uint16_t bit);
  void Collect(bool for_extract);
  void FocusText();

  const Folder* folder_;
  std::uint16_t* settings_;
  const std::uint16_t start_settings_;
  std::uint16_t work_;  // wSettingsWork: the options as the boxes show them
  QLineEdit* text_ = nullptr;
  QListWidget* results_ = nullptr;
  // The hit list: hits_[k] is the document of result line k.
  std::vector<std::size_t> hits_;
  std::vector<std::size_t> selected_;
  bool finding_ = false;                          // a Find runs
  bool cancelled_ = false;                        // the last Find was cancelled
  std::atomic<bool>* progress_cancel_ = nullptr;  // stops the Find that runs
  std::optional<int> closing_;                    // done() came while Find ran
};

}  // namespace orv::ui
