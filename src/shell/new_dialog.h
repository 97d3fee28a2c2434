// New: the New Folder box ("NEWBOX"), which asks for the new folder's name,
// shows the directory it is made in ("In /home/anna", a leading "~" as the
// home directory), and makes the folder (NewFolder in app_state.h): the open folder is
// closed first, so after a failure none is open. Accepted (bResult 1) when
// the folder was made; a failure's message is shown before the box ends.
// Cancel changes nothing. Given a damaged folder, the box names the folder
// that its documents are salvaged into (SalvageFolder), and what became
// of each is shown before the box ends.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;

namespace orv {
struct AppState;
}

namespace orv::ui {

// The line under the name: "In <directory>", where the folder is made.
inline constexpr int kNewIdDirectory = 803;

class New : public QDialog {
  Q_OBJECT

 public:
  New(AppState* state, QWidget* owner, std::string salvage_from = {});

  QLineEdit* nameField() const { return name_; }

 private:
  void OnOk();
  void ShowDirectory();

  AppState* state_;
  std::string salvage_from_;
  QLineEdit* name_;
  QLabel* directory_;
};

}  // namespace orv::ui
