// Tags of the selected documents: one line of words, "+tax -draft 2026"
// (a word without a sign adds the tag), each word completed from the tags
// the folder's documents have.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QLineEdit;

namespace orv::ui {

class TagsDialog : public QDialog {
  Q_OBJECT
 public:
  // `count` documents are edited; `common` are the tags they all have,
  // `known` every tag of the folder.
  TagsDialog(int count, const std::string& common, const std::vector<std::string>& known,
             QWidget* owner = nullptr);
  // The words typed, when accepted.
  std::string words() const;
  QLineEdit* edit() const { return edit_; }

 private:
  QLineEdit* edit_;
};

}  // namespace orv::ui
