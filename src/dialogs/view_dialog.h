// The document viewer "VIEWBOX": the text of the documents of a
// selected-document list, one at a time, in a list box of lines.
//
// The dialog shows the current document's listing line (4042), the caption
// "View Document - i of n" and the document's lines (4046, see
// retrieval/view_document.h). "<<" (4040) and ">>" (4041) step to the
// previous and the next document; at either end they do nothing. It ends
// with 0 on "Ok" and with 9992 on "Cancel", Escape or closing the window.
//
// Lines are broken to the list box's width in the list box's own font
// (view_measure.h); a document is read and broken afresh each time it is
// shown. The dialog can be made larger than its template: the list grows
// with it, the buttons keep to the right edge, and the lines are broken
// again for the new width by the same rule. Hundreds of thousands of lines cost no more than their
// text: the list box is a view over the lines with items of one height.
#pragma once

#include <QDialog>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ids.h"
#include "store/folder.h"

class QLabel;
class QListView;

namespace orv::ui {

class FontLineMeasure;
class ViewLinesModel;

// The notes the folder's catalogue keeps of a document (a list position),
// shown after its listing line, and how the "Note..." button adds one;
// without them the viewer has no notes and no such button.
struct ViewNotes {
  std::function<std::vector<std::string>(std::size_t doc)> notes;
  std::function<Status(std::size_t doc, const std::string& text)> add;
};

class View : public QDialog {
  Q_OBJECT

 public:
  // `folder` must outlive the dialog. `selected` lists the documents to
  // show as positions in folder.docs(); the dialog takes it over. The
  // listing line has the columns of `settings` (wSettings).
  View(const Folder& folder, std::vector<std::size_t> selected, std::uint16_t settings,
       QWidget* owner = nullptr, ViewNotes notes = {});
  ~View() override;

  // The position of the document shown now, 1 to n (iItem).
  int item() const { return iItem_; }

  // Cancel, Escape and closing the window end the dialog with 9992.
  void reject() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The template's layout widened and lowered by what the dialog grew.
  void Relayout();
  // Shows the document of entry `item` (1-based) of the list.
  void ViewPaint(int item);
  void Step(int delta);
  // "Note...": asks for a note to the document shown and adds it.
  void AddNote();

  const Folder& folder_;
  std::vector<std::size_t> selected_;  // the selected-document list
  int iItem_ = 0;
  int iItems_ = 0;
  std::uint16_t settings_;
  ViewNotes notes_;
  QLabel* heading_;
  QListView* list_;
  ViewLinesModel* model_;
  std::unique_ptr<FontLineMeasure> measure_;
  QSize base_size_;
  std::vector<std::pair<QWidget*, QRect>> placed_;  // the template's geometry
  int broken_width_ = 0;                            // the width the lines were broken to
};

// Runs the viewer modally on `selected`; returns 0 (Ok) or 9992 (Cancel).
// `size`, when given, is the size the viewer starts at (when valid), and
// becomes the size the user left it at ("ViewerSize"); it stays invalid
// while the viewer keeps its template's size.
int RunView(QWidget* owner, const Folder& folder, std::vector<std::size_t> selected,
            std::uint16_t settings, QSize* size = nullptr, const ViewNotes& notes = {});

// The View command and the double click in view mode: views the document
// at `selected_record` (the first one when it is -1). Does nothing and
// returns 9992 when no folder is open or there is no such document.
int ViewSelectedDocument(QWidget* owner, const Folder* folder, int selected_record,
                         std::uint16_t settings, QSize* size = nullptr,
                         const ViewNotes& notes = {});

}  // namespace orv::ui
