/*
 * Presents the listing to assistive technology as a table of cells. Qt asks Factory for the
 * interface of a ListingView and gets a ListingAccessible, which makes a CellAccessible when a
 * cell is first asked for. Both read texts, places and selection from the view at each question,
 * so only the cells' ids are kept, in cells_ by row and column. Reset and the destructor delete
 * those cells; Install must have run before Qt looks for a view's interface, or Factory is not
 * asked.
 */
#include "shell/listing_accessible.h"

#include <cmath>

#include "shell/listing_view.h"

namespace orv::ui {

namespace {

// One cell of the table: its text is read from the view when asked for.
class CellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  // The table is held by a plain pointer, which holds good because the table deletes its cells in
  // its own destructor.
  CellAccessible(ListingAccessible* table, int row, int column)
      : table_(table), row_(row), column_(column) {}

  // The listing can shrink after the cell was made, so the place is checked against the present
  // size. Negative places need no test, as cellAt makes no such cell.
  bool isValid() const override {
    return row_ < table_->rowCount() && column_ < table_->columnCount();
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return table_->window(); }
  QAccessibleInterface* parent() const override { return table_; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? table_->view()->CellText(row_, column_) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const ListingView* v = table_->view();
    QRect r = v->CellRect(row_, column_);
    // CellRect counts from the viewport's corner, while Qt wants screen coordinates: a cell at
    // (10, 40) in a viewport at (300, 200) is reported at (310, 240).
    return QRect(v->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.selectable = true;
    s.selected = isSelected();
    const QRect r = table_->view()->CellRect(row_, column_);
    // A cell scrolled out of the viewport still exists and is only marked invisible.
    s.invisible = !table_->view()->viewport()->rect().intersects(r);
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The result travels as void*, so the cast to the second base has to be made here to give the
    // address of that part of the object.
    return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this)
                                                   : nullptr;
  }

  // Selection goes by whole rows, so a cell is selected exactly when its row is.
  bool isSelected() const override { return table_->isRowSelected(row_); }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return row_; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return table_; }

 private:
  ListingAccessible* table_;
  int row_;
  int column_;
};

QAccessibleInterface* Factory(const QString& class_name, QObject* object) {
  // Qt calls a factory with the class name and then those of the base classes; a null answer lets
  // it go on looking.
  if (class_name == QLatin1String(ListingView::staticMetaObject.className()))
    if (auto* view = qobject_cast<ListingView*>(object)) return new ListingAccessible(view);
  return nullptr;
}

}  // namespace

ListingAccessible::ListingAccessible(ListingView* view) : QAccessibleWidget(view, QAccessible::Table) {}

ListingAccessible::~ListingAccessible() {
  // Deleting by id also takes the cell out of Qt's registry, so no id is left that leads to a cell
  // of a dead table.
  for (QAccessible::Id id : std::as_const(cells_)) QAccessible::deleteAccessibleInterface(id);
}

void ListingAccessible::Install() {
  // A static local is initialized once, so repeated calls install the factory a single time; the
  // comma expression supplies its value.
  static const bool installed = (QAccessible::installFactory(Factory), true);
  (void)installed;
}

ListingView* ListingAccessible::view() const { return static_cast<ListingView*>(widget()); }

void ListingAccessible::Reset() {
  // The old cells go before the event is sent, so a client that answers it by asking for cells
  // gets new ones.
  for (QAccessible::Id id : std::as_const(cells_)) QAccessible::deleteAccessibleInterface(id);
  cells_.clear();
  QAccessibleTableModelChangeEvent event(view(), QAccessibleTableModelChangeEvent::ModelReset);
  QAccessible::updateAccessibility(&event);
}

void* ListingAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

int ListingAccessible::rowCount() const { return view()->RowCount(); }
int ListingAccessible::columnCount() const { return static_cast<int>(view()->Columns().size()); }

QString ListingAccessible::columnDescription(int column) const {
  const auto columns = view()->Columns();
  if (column < 0 || column >= static_cast<int>(columns.size())) return {};
  return QString::fromUtf8(columns[static_cast<std::size_t>(column)].column->title);
}

QAccessibleInterface* ListingAccessible::cellAt(int row, int column) const {
  // Callers lean on this check: childAt, child and focusChild may pass a row outside the table and
  // get null.
  if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return nullptr;
  const QPair<int, int> key(row, column);
  auto it = cells_.constFind(key);
  // The same place gives the same interface until Reset, which lets clients recognize a cell they
  // already know.
  if (it != cells_.constEnd()) return QAccessible::accessibleInterface(*it);
  auto* cell = new CellAccessible(const_cast<ListingAccessible*>(this), row, column);
  cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
  return cell;
}

int ListingAccessible::childCount() const { return rowCount() * columnCount(); }

QAccessibleInterface* ListingAccessible::child(int index) const {
  const int columns = columnCount();
  if (index < 0 || columns == 0) return nullptr;
  // Children are numbered row by row: with 4 columns, index 9 is row 2, column 1, and indexOfChild
  // turns that back into 2 * 4 + 1 = 9. Zero columns are refused above because of the division.
  return cellAt(index / columns, index % columns);
}

int ListingAccessible::indexOfChild(const QAccessibleInterface* child) const {
  if (child == nullptr || child->parent() != this) return -1;
  auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
  return cell ? cell->rowIndex() * columnCount() + cell->columnIndex() : -1;
}

QAccessibleInterface* ListingAccessible::childAt(int x, int y) const {
  const ListingView* v = view();
  const QPoint at = v->viewport()->mapFromGlobal(QPoint(x, y));
  for (int c = 0; c < columnCount(); ++c) {
    // Row 0's rectangle serves as the measure for its column, which takes rows to be equally high;
    // an empty rectangle is skipped before its height divides.
    const QRect first = v->CellRect(0, c);
    if (at.x() < first.left() || at.x() > first.right() || first.height() <= 0) continue;
    // With row 0 at -40 and a height of 20, a point at 5 gives 45 / 20 = 2.25, row 2. floor turns
    // a point just above row 0 into -1, which cellAt refuses, where integer division would give
    // row 0.
    return cellAt(static_cast<int>(std::floor(double(at.y() - first.top()) / first.height())), c);
  }
  return nullptr;
}

// With the keyboard focus, the listing's focus is the selected row's
// first cell.
QAccessibleInterface* ListingAccessible::focusChild() const {
  return view()->hasFocus() ? cellAt(view()->SelectedRow(), 0) : nullptr;
}

int ListingAccessible::selectedRowCount() const { return view()->SelectedRow() >= 0 ? 1 : 0; }

QList<int> ListingAccessible::selectedRows() const {
  const int row = view()->SelectedRow();
  return row >= 0 ? QList<int>{row} : QList<int>{};
}

bool ListingAccessible::isRowSelected(int row) const {
  // The test for row >= 0 keeps a negative row from matching the negative SelectedRow() that
  // stands for no selection.
  return row >= 0 && view()->SelectedRow() == row;
}

int ListingAccessible::selectedCellCount() const { return selectedRowCount() * columnCount(); }

QList<QAccessibleInterface*> ListingAccessible::selectedCells() const {
  QList<QAccessibleInterface*> cells;
  const int row = view()->SelectedRow();
  for (int c = 0; row >= 0 && c < columnCount(); ++c) cells.append(cellAt(row, c));
  return cells;
}

bool ListingAccessible::selectRow(int row) {
  // Out-of-range rows are refused here, so the view's selection stays as it was.
  if (row < 0 || row >= rowCount()) return false;
  view()->SelectRow(row);
  return true;
}

}  // namespace orv::ui
