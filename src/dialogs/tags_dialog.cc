/*
 * Asks for one line of tag words and completes the last word from the known tags. The completer
 * cuts the line down to that word for matching and, once a tag is picked, puts the line together
 * again around it. The dialog neither parses nor applies the words.
 */
#include "dialogs/tags_dialog.h"

#include <QCompleter>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringListModel>
#include <QVBoxLayout>

namespace orv::ui {
namespace {

// Completes the word under the cursor (the last one), after its sign.
class WordCompleter : public QCompleter {
 public:
  WordCompleter(const QStringList& words, QLineEdit* edit) : QCompleter(words, edit), edit_(edit) {
    setCaseSensitivity(Qt::CaseInsensitive);
    setCompletionMode(QCompleter::PopupCompletion);
  }
  // The returned word is what gets matched against the tags: "+tax -dr" gives "dr", and a line
  // ending in a blank gives an empty word.
  QStringList splitPath(const QString& path) const override {
    QString word = path.section(' ', -1);
    if (word.startsWith('+') || word.startsWith('-')) word.remove(0, 1);
    return {word};
  }
  // The result replaces the whole line, so the earlier words and the sign must be put back. With
  // "+tax -dr" and draft picked, start is 5, the sign is "-" and the line becomes "+tax -draft".
  // Without a blank, lastIndexOf gives -1 and start is 0.
  QString pathFromIndex(const QModelIndex& index) const override {
    QString text = edit_->text();
    const qsizetype start = text.lastIndexOf(' ') + 1;
    QString sign = text.mid(start, 1);
    if (sign != "+" && sign != "-") sign.clear();
    return text.left(start) + sign + index.data().toString();
  }

 private:
  QLineEdit* edit_;
};

}  // namespace

TagsDialog::TagsDialog(int count, const std::string& common, const std::vector<std::string>& known,
                       QWidget* owner)
    : QDialog(owner) {
  setObjectName("TAGS");
  setWindowTitle(count == 1 ? QString("Tags") : QString("Tags of %1 documents").arg(count));
  auto* layout = new QVBoxLayout(this);
  QString now = common.empty() ? QString("none") : QString::fromStdString(common);
  layout->addWidget(new QLabel((count == 1 ? QString("Tags now: ") : QString("All have: ")) + now));
  layout->addWidget(new QLabel("Tags to add (tax, +tax) or remove (-draft):"));
  edit_ = new QLineEdit(this);
  edit_->setObjectName("tags");
  QStringList words;
  for (const std::string& tag : known) words << QString::fromStdString(tag);
  edit_->setCompleter(new WordCompleter(words, edit_));
  layout->addWidget(edit_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(360, sizeHint().height());
}

// The line as typed, signs and blanks included. It is returned after a cancel too, so the dialog's
// result has to be checked first.
std::string TagsDialog::words() const { return edit_->text().toStdString(); }

}  // namespace orv::ui
