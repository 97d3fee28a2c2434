/*
 * Builds the settings box from a table of check boxes and keeps their state in one word, work_,
 * rather than in the widgets. A click goes through Click, which has ClickSettingsBox compute the
 * new word, and ShowWork then sets the boxes from it. OK only closes the box as accepted; the
 * caller fetches work() and languages() and applies them, the languages through AcceptLanguages.
 */
#include "shell/settings_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "reader/recognition.h"
#include "shell/settings_work.h"
#include "ui/dialog_template.h"
#include "ui/message_box.h"

namespace orv::ui {

namespace {

struct Box {
  int id;
  const char* text;
  int x, y, cx;
};

// In the order the boxes are set when the dialog opens.
constexpr Box kBoxes[] = {
    {2001, "Document ID", 14, 15, 78},
    {2002, "Filename", 14, 25, 78},
    {2003, "File Size", 14, 35, 78},
    {2004, "Date", 14, 45, 78},
    {2005, "To", 14, 55, 78},
    {2006, "From", 14, 65, 78},
    {2007, "Subject", 14, 75, 78},
    {2008, "Delete Added File", 14, 96, 84},
    {2009, "Launch to Application", 110, 15, 98},
    {2010, "Search Index", 110, 81, 98},
    {2011, "Search Document Text", 110, 91, 98},
    {2012, "Match Upper/Lower Case", 110, 101, 98},
    {2015, "Extract", 110, 53, 45},
    {2016, "View", 160, 53, 45},
    {kSettingsDeleteUnmodified, "Delete if NOT Modified", 110, 25, 98},
};

// A frame with its label centred on the frame's top edge, covering the
// line behind it. `frame_id` 0: a frame without a number of its own.
void Group(DialogTemplate& t, int label_id, int frame_id, const QString& text, int x, int y, int cx,
           int cy) {
  auto* frame = new QFrame(t.dialog());
  frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
  t.Place(frame, frame_id, x, y, cx, cy);
  if (frame_id == 0) frame->setObjectName(QString());
  QLabel* label = t.Static(label_id, text, x, y - 4, cx, 9, Qt::AlignHCenter);
  label->setAutoFillBackground(true);
  // The label is as wide as its text plus a margin of 6, but no wider than the frame. With a text
  // of 74 and a frame of 200 it is 80 wide and starts 60 from the frame's left edge.
  int width = std::min(label->sizeHint().width() + 6, frame->width());
  label->setGeometry(frame->x() + (frame->width() - width) / 2, label->y(), width, label->height());
  label->raise();
}

}  // namespace

Settings::Settings(std::uint16_t wSettings, QWidget* owner) : QDialog(owner), work_(wSettings) {
  DialogTemplate t(this, 218, 162, "Settings");
  Group(t, 107, 110, "Open Folder View", 6, 8, 90, 80);
  Group(t, 121, 120, "Extract", 102, 8, 110, 30);
  Group(t, 122, 0, "Double Click", 102, 46, 110, 20);
  Group(t, 118, 117, "Search", 102, 74, 110, 40);
  for (const Box& box : kBoxes) {
    QCheckBox* check = t.Check(box.id, box.text, box.x, box.y, box.cx, 10);
    // Never let the style's box mark cut the text.
    check->resize(std::max(check->width(), check->sizeHint().width()), check->height());
    if (box.id == kSettingsDeleteUnmodified) {
      check->setEnabled(false);  // no setting keeps it
      continue;
    }
    // clicked comes from the user's clicks and not from setChecked, so ShowWork can set the boxes
    // without calling Click again.
    connect(check, &QCheckBox::clicked, this, [this, id = box.id] { Click(id); });
  }
  t.Static(2020, "Recognition languages:", 6, 124, 90, 10);
  languages_ = t.Edit(2021, 102, 122, 110, 12);
  QPushButton* ok = t.Button(kIdOk, "OK", 40, 142, 40, 14, /*is_default=*/true);
  QPushButton* cancel = t.Button(kIdCancel, "Cancel", 138, 142, 40, 14);
  connect(ok, &QPushButton::clicked, this, &Settings::OnOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  ShowWork();
}

// Qt has already toggled the box by now, so the boxes are set again from the word. Clicking a
// ticked "Extract" unticks it, the word keeps 0x4000, and ShowWork ticks it again.
void Settings::Click(int id) {
  work_ = ClickSettingsBox(work_, id);
  ShowWork();
}

void Settings::ShowWork() {
  for (const Box& box : kBoxes) {
    std::uint16_t bit = SettingsBoxBit(box.id);
    if (bit != 0) Control<QCheckBox>(this, box.id)->setChecked((work_ & bit) != 0);
  }
}

void Settings::OnOk() { accept(); }

void Settings::ShowLanguages(const std::string& languages) {
  languages_->setText(QString::fromStdString(languages));
}

// Blanks at the ends are dropped, so "deu+eng " still equals a shown "deu+eng" and counts as no
// change.
std::string Settings::languages() const { return languages_->text().trimmed().toStdString(); }

std::string AcceptLanguages(ProfileStore& profile, const std::string& shown,
                            const std::string& typed) {
  if (typed == shown) return {};
  // Checked before the profile is touched, so a refused value is never stored.
  if (!SetRecognitionLanguages(typed))
    return "?Recognition languages are names such as deu+eng - " + typed;
  // When this write fails the new languages are already in effect for this run; only the profile
  // lacks them.
  Status s = profile.WriteKey(profile_key::kSection, profile_key::kRecognitionLanguages, typed);
  if (!s.ok()) return s.message();
  // An empty entry names no language, so the note is about those in use after the change.
  return MissingLanguagesNote(typed.empty() ? RecognitionLanguages() : typed);
}

}  // namespace orv::ui
