/*
 * Shows an ado::Recordset in a Qt table view without reading it whole. RecordsetModel takes the
 * field names and the row count once. After that it reads a row only when a cell of that row is
 * asked for, turns every field into text and caches the row. DataGrid owns the bound model and
 * replaces it on each binding.
 */
#include "pages/data_grid.h"

#include <QHeaderView>
#include <algorithm>
#include <climits>

#include "ado/error.h"
#include "ado/recordset.h"
#include "ado/variant.h"

namespace pages {

namespace {
constexpr size_t kCachedRows = 4096;
constexpr int32_t kObjectMissing = 91;
}  // namespace

RecordsetModel::RecordsetModel(std::shared_ptr<ado::Recordset> recordset) : recordset_(std::move(recordset)) {
  if (!recordset_) throw ado::Error(kObjectMissing, "Object variable or With block variable not set");
  const size_t fields = recordset_->fieldCount();
  for (size_t i = 0; i < fields; ++i) headers_ << QString::fromStdString(recordset_->field(i).name());
  // recordCount is a long, and Qt row numbers are int, so counts above INT_MAX are capped and rows
  // past that are never shown.
  rows_ = static_cast<int>(std::min<long>(recordset_->recordCount(), INT_MAX));
}

int RecordsetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int RecordsetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

const std::vector<QString>& RecordsetModel::row(int r) const {
  auto it = cache_.find(r);
  if (it != cache_.end()) return it->second;
  // The whole cache is dropped once it holds 4096 rows, not just one entry. A reference from row()
  // therefore holds only until the next call, which is why data() copies the cell at once.
  if (cache_.size() >= kCachedRows) cache_.clear();
  std::vector<QString> cells(static_cast<size_t>(headers_.size()));
  // A row that cannot be read (the table changed under the grid) shows empty; a paint
  // must never fail.
  try {
    // Absolute positions count from 1, so view row 0 reads record 1.
    recordset_->setAbsolutePosition(r + 1L);
    for (size_t c = 0; c < cells.size(); ++c)
      cells[c] = QString::fromStdU16String(ado::toText(recordset_->field(c).value()));
  } catch (...) {
    std::fill(cells.begin(), cells.end(), QString());
  }
  ++rowsRead_;
  return cache_.emplace(r, std::move(cells)).first->second;
}

QVariant RecordsetModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_ || index.column() >= headers_.size()) return {};
  return row(index.row())[static_cast<size_t>(index.column())];
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return section < headers_.size() ? headers_[section] : QVariant();
  return QString();  // the row selector column carries no numbers
}

DataGrid::DataGrid(QWidget* parent) : QTableView(parent) {
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumWidth(14);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setHighlightSections(false);
  setWordWrap(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

DataGrid::~DataGrid() {
  // The view lets go of the model before model_ is destroyed after this body runs.
  setModel(nullptr);
}

void DataGrid::setDataSource(std::shared_ptr<ado::Recordset> recordset) {
  std::unique_ptr<RecordsetModel> next;
  if (recordset) next = std::make_unique<RecordsetModel>(std::move(recordset));
  // The view switches to the new model before model_ releases the old one. If the constructor
  // above throws, neither has changed yet.
  setModel(next.get());
  model_ = std::move(next);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

std::shared_ptr<ado::Recordset> DataGrid::dataSource() const {
  return model_ ? model_->recordset() : nullptr;
}

}  // namespace pages
