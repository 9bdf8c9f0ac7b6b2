// DataGrid: a grid bound to an ado::Recordset. The model reads rows on demand through the
// recordset's absolute position and keeps a bounded cache of them, so a table of a million
// rows opens at once and scrolls smoothly. Null shows as an empty cell. The grid holds
// the recordset (and with it the database) until it is unbound or bound to another.
#pragma once
#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>
#include <memory>
#include <unordered_map>
#include <vector>

namespace ado {
class Recordset;
}

namespace pages {

class RecordsetModel : public QAbstractTableModel {
 public:
  // Reads the recordset's fields and row count; raises ado::Error when it is closed.
  explicit RecordsetModel(std::shared_ptr<ado::Recordset> recordset);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  const std::shared_ptr<ado::Recordset>& recordset() const { return recordset_; }
  // Rows read from the recordset so far (each read once while it stays cached).
  long rowsRead() const { return rowsRead_; }

 private:
  const std::vector<QString>& row(int r) const;

  std::shared_ptr<ado::Recordset> recordset_;
  int rows_ = 0;
  QStringList headers_;
  mutable std::unordered_map<int, std::vector<QString>> cache_;
  mutable long rowsRead_ = 0;
};

class DataGrid : public QTableView {
 public:
  explicit DataGrid(QWidget* parent);
  ~DataGrid() override;
  // Binds the grid to the recordset, or unbinds it (nullptr). Raises ado::Error for a
  // closed recordset, and the grid then keeps what it showed.
  void setDataSource(std::shared_ptr<ado::Recordset> recordset);
  std::shared_ptr<ado::Recordset> dataSource() const;
  RecordsetModel* recordsetModel() const { return model_.get(); }

 private:
  std::unique_ptr<RecordsetModel> model_;
};

}  // namespace pages
