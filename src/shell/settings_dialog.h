// Settings: the Settings dialog (template "Settings"), in which the user
// chooses the listing's columns and the standing options of the other
// dialogs. It edits a working copy of wSettings (settings_work.h has the
// rules): each box shows its bit of the copy, and a click changes the copy
// and sets the box from it. "Extract" and "View" under "Double Click" act
// as a pair of radio buttons. "Delete if NOT Modified" is kept by no bit
// and shows disabled.
//
// OK makes the copy wSettings, writing the profile only when the word
// changed (a failing write is shown); the caller then draws the listing
// again. Cancel, Escape and closing change nothing. Below the boxes, the
// languages that text recognition in scans uses.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <cstdint>
#include <string>

#include "foundation/profile.h"

namespace orv {
struct AppState;
}

namespace orv::ui {

class Settings : public QDialog {
  Q_OBJECT

 public:
  // Starts from the settings word `wSettings`.
  Settings(std::uint16_t wSettings, QWidget* owner);

  // wSettingsWork: the word as the boxes show it; after OK, the word that
  // the caller makes the settings word (AcceptSettings).
  std::uint16_t work() const { return work_; }

  // The languages text recognition uses (box 2021, "deu+eng"), as shown
  // and as typed; the caller takes them after OK (AcceptLanguages).
  void ShowLanguages(const std::string& languages);
  std::string languages() const;

 private:
  void Click(int id);
  void ShowWork();
  void OnOk();

  std::uint16_t work_;
  QLineEdit* languages_ = nullptr;
};

// After OK: `typed` languages (Settings::languages) in place of `shown`.
// Nothing when they are the same; otherwise they take effect at once and
// the profile's RecognitionLanguages keeps them. The message to show:
// empty, a missing language package named, or the value refused.
std::string AcceptLanguages(ProfileStore& profile, const std::string& shown,
                            const std::string& typed);

}  // namespace orv::ui
