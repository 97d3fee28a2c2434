// The Settings dialog run from the menu: what each box does to the
// settings word, when the profile is written, and the listing after OK.
#include "shell/settings_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <optional>

#include "foundation/settings.h"
#include "reader/recognition.h"
#include "shell/help_window_fixture.h"
#include "shell/listing_view.h"
#include "ui/dialog_template.h"

namespace orv::ui {
namespace {

constexpr int kBoxesWithBits[] = {2001, 2002, 2003, 2004, 2005, 2006, 2007,
                                  2008, 2009, 2010, 2011, 2012, 2015, 2016};

// The box numbers whose check marks show, in number order.
std::vector<int> Checked(const QDialog* d) {
  std::vector<int> out;
  for (int id = 2001; id <= 2016; ++id)
    if (auto* box = Control<QCheckBox>(d, id); box && box->isChecked()) out.push_back(id);
  return out;
}

std::vector<int> CheckedFor(std::uint16_t word) {
  std::vector<int> out;
  for (int id : kBoxesWithBits)
    if (word & (1u << (id - 2001))) out.push_back(id);
  return out;
}

class SettingsDialogTest : public test::HelpWindowTest {};

TEST_F(SettingsDialogTest, OpensWithTheWordShownAndTheInertBoxDisabled) {
  state().wSettings = 0xFFFF;
  test::WhenModal([](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Settings");
    // Both halves of the double-click pair show for the default word.
    EXPECT_EQ(Checked(d), CheckedFor(0xFFFF));
    auto* inert = Control<QCheckBox>(d, 2014);
    ASSERT_NE(inert, nullptr);
    EXPECT_EQ(inert->text(), "Delete if NOT Modified");
    EXPECT_FALSE(inert->isEnabled());
    EXPECT_FALSE(inert->isChecked());
    Control<QPushButton>(d, kIdCancel)->click();
  });
  window_->Command(cmd::kSettings);
}

struct Case {
  const char* what;
  std::uint16_t start;
  std::vector<int> clicks;
  int button;                          // kIdOk or kIdCancel
  std::uint16_t word;                  // wSettings afterwards
  std::optional<std::string> profile;  // "SETTINGS" afterwards; nullopt: not written
};

TEST_F(SettingsDialogTest, EveryWayThroughTheDialog) {
  const Case cases[] = {
      {"Extract with the default word", 0xFFFF, {2015}, kIdOk, 0x7FFF, "32767"},
      {"View after Extract", 0x7FFF, {2016}, kIdOk, 0xBFFF, "49151"},
      {"Extract clicked when set stays set", 0x7FFF, {2015}, kIdOk, 0x7FFF, std::nullopt},
      {"OK without a change", 0xFFFF, {}, kIdOk, 0xFFFF, std::nullopt},
      {"one box flipped twice", 0xFFFF, {2003, 2003}, kIdOk, 0xFFFF, std::nullopt},
      {"Cancel after changes", 0xFFFF, {2001, 2016, 2010}, kIdCancel, 0xFFFF, std::nullopt},
      {"every column cleared",
       0xFFFF,
       {2001, 2002, 2003, 2004, 2005, 2006, 2007},
       kIdOk,
       0xFF80,
       "65408"},
      {"Search's case choice kept", 0xF7FF, {2008, 2011}, kIdOk, 0xF37F, "62335"},
      {"Match Upper/Lower Case flips its bit", 0xFFFF, {2012}, kIdOk, 0xF7FF, "63487"},
      {"bits without a box kept", 0x3000, {2009}, kIdOk, 0x3100, "12544"},
  };
  OpenFolder(3);
  int case_number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state().profile = ProfileStore(dir_.path("case" + std::to_string(++case_number) + ".ini"));
    state().wSettings = c.start;
    window_->RepaintListing();
    int columns_before = window_->listing()->horizontalScrollBar()->maximum();
    if ((c.start & 0x7F) == 0x7F) {
      ASSERT_GT(columns_before, 0);
    }
    test::WhenModal([&](QDialog* d) {
      for (int id : c.clicks) Control<QCheckBox>(d, id)->click();
      // Each box shows its bit of the working copy.
      EXPECT_EQ(Checked(d), CheckedFor(static_cast<Settings*>(d)->work()));
      Control<QPushButton>(d, c.button)->click();
    });
    window_->Command(cmd::kSettings);
    EXPECT_EQ(state().wSettings, c.word);
    EXPECT_EQ(Key("SETTINGS"), c.profile.value_or("<absent>"));
    EXPECT_TRUE(messages_.texts.empty());
    // The listing follows the columns chosen: with none, its lines are
    // empty and there is nothing to scroll across.
    int columns_after = window_->listing()->horizontalScrollBar()->maximum();
    if ((c.word & 0x7F) == 0)
      EXPECT_EQ(columns_after, 0);
    else
      EXPECT_EQ(columns_after, columns_before);
  }
}

TEST_F(SettingsDialogTest, EscapeIsCancel) {
  state().wSettings = 0xFFFF;
  test::WhenModal([](QDialog* d) {
    Control<QCheckBox>(d, 2001)->click();
    HelpWindowTest::Press(d, Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
  });
  window_->Command(cmd::kSettings);
  EXPECT_EQ(state().wSettings, 0xFFFF);
  EXPECT_EQ(Key("SETTINGS"), "<absent>");
}

// The languages box: shown as in effect, kept in the profile when
// changed, refused when malformed, a missing package named.
TEST_F(SettingsDialogTest, RecognitionLanguages) {
  struct LanguagesCase {
    const char* typed;
    std::string profile;  // RecognitionLanguages afterwards
    const char* in_effect;
    const char* message;  // the start of the message; "" for none
  } cases[] = {
      {"eng", "<absent>", "eng", ""},
      {"deu+eng", "deu+eng", "deu+eng", ""},
      {"x/y", "<absent>", "eng", "?Recognition languages are names such as deu+eng - x/y"},
      {"xyz+eng", "xyz+eng", "xyz+eng", "The text recognition has no data for xyz: install tesseract-ocr-xyz"},
  };
  int n = 0;
  for (const LanguagesCase& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(SetRecognitionLanguages("eng"));
    state().profile = ProfileStore(dir_.path("languages" + std::to_string(++n) + ".ini"));
    messages_.texts.clear();
    test::WhenModal([&](QDialog* d) {
      auto* box = Control<QLineEdit>(d, 2021);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), "eng");
      box->setText(c.typed);
      Control<QPushButton>(d, kIdOk)->click();
    });
    window_->Command(cmd::kSettings);
    EXPECT_EQ(Key("RecognitionLanguages"), c.profile);
    EXPECT_EQ(RecognitionLanguages(), c.in_effect);
    if (*c.message == '\0') {
      EXPECT_TRUE(messages_.texts.empty());
    } else {
      ASSERT_EQ(messages_.texts.size(), 1u);
      EXPECT_EQ(messages_.texts[0].substr(0, std::string(c.message).size()), c.message);
    }
  }
  ASSERT_TRUE(SetRecognitionLanguages(""));
}

}  // namespace
}  // namespace orv::ui
