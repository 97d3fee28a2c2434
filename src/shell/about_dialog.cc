/*
 * Builds the About box from a template and ties it to the main window's help. The constructor lays
 * out the controls, fills in the version and connects the buttons and the help-pick signal; after
 * that, `done` closes the help on the way out and `event` and `FollowHelpPick` keep focus and
 * cursor in step with the main window.
 */
#include "shell/about_dialog.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "foundation/version.h"
#include "shell/help.h"
#include "shell/main_window.h"
#include "ui/dialog_template.h"

namespace orv::ui {

About::About(MainWindow* owner) : QDialog(owner), owner_(owner) {
  DialogTemplate t(this, 190, 90, "About ORV");
  QLabel* icon = t.Static(0, {}, 8, 8, 20, 20);
  icon->setObjectName("orvICO");
  icon->setPixmap(QIcon(":/orv/orvICO.png").pixmap(icon->size()));
  struct Line {
    int id;
    const char* text;
    int y;
  };
  for (const Line& line :
       {Line{kIdName, "ORV.EXE", 6}, Line{402, "Orvane", 16},
        Line{403, "A filing cabinet for correspondence", 25},
        Line{404, "Letters, faxes and mail messages", 34}, Line{405, "kept in folders", 43},
        Line{109, "Press F1 for help", 52}, Line{kIdVersion, "Version 0.0", 61}})
    t.Static(line.id, line.text, 32, line.y, 150, 8, Qt::AlignHCenter);
  ok_ = t.Button(kIdOk, "OK", 32, 72, 40, 14, /*is_default=*/true);
  QPushButton* notes = t.Button(kIdNotes, "New", 104, 72, 24, 14);
  t.Static(111, "Release Notes", 131, 75, 56, 8);

  Control<QLabel>(this, kIdVersion)
      ->setText(QString("Version %1.%2").arg(kVersionNumberMajor).arg(kVersionNumberMinor));
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(notes, &QPushButton::clicked, this, [this] {
    HelpState& help = owner_->state().help;
    OpenHelpIndex(help, owner_->help(), help.zsHelpReleaseNotes);
  });
  connect(owner_, &MainWindow::helpPickChanged, this, &About::FollowHelpPick);
  // The signal tells of later changes; a box opened while help-pick mode is on gets its cursor
  // from this call.
  FollowHelpPick(owner_->state().help.bHelpContext);
  ok_->setFocus();
}

// QDialog sends accept and reject through `done`, so one override covers every button and key that
// ends the box.
void About::done(int result) {
  HelpState& help = owner_->state().help;
  CloseHelp(help, owner_->help(), help.zsHelpReleaseNotes);
  QDialog::done(result);
}

bool About::event(QEvent* event) {
  // Coming back from another window puts the focus on OK again, even when the notes button was
  // pressed last.
  if (event->type() == QEvent::WindowActivate) ok_->setFocus();
  return QDialog::event(event);
}

void About::FollowHelpPick(bool on) {
  if (on && owner_->helpCursor())
    setCursor(*owner_->helpCursor());
  else
    unsetCursor();
}

}  // namespace orv::ui
