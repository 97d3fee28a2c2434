// The listing as screen readers see it (Qt's accessibility, AT-SPI on the
// desktop): a table whose rows are the documents as shown (sorted and
// filtered), whose columns are the shown columns with their titles, whose
// cells hold the shown text and whose selection is the selected document's
// row. The cells are made when asked for and dropped when the listing
// changes (Reset).
#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPair>

namespace orv::ui {

class ListingView;

class ListingAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit ListingAccessible(ListingView* view);
  ~ListingAccessible() override;

  // Installs the factory that gives every ListingView this interface.
  static void Install();

  // The rows, the columns or the selection changed.
  void Reset();

  ListingView* view() const;

  // QAccessibleInterface
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;
  QAccessible::Role role() const override { return QAccessible::Table; }
  void* interface_cast(QAccessible::InterfaceType type) override;

  // QAccessibleTableInterface
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override;
  int selectedCellCount() const override;
  QList<QAccessibleInterface*> selectedCells() const override;
  QString columnDescription(int column) const override;
  QString rowDescription(int) const override { return {}; }
  int columnCount() const override;
  int rowCount() const override;
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override;
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override;
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override;
  bool selectRow(int row) override;
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

 private:
  mutable QHash<QPair<int, int>, QAccessible::Id> cells_;
};

}  // namespace orv::ui
