#include "jet/store/row_snapshot.h"

#include <algorithm>

#include "jet/format/text.h"
#include "jet/format/value_codec.h"
#include "jet/store/database.h"
#include "jet/store/long_value.h"

namespace jet {

RowSnapshot::RowSnapshot(const Database& db, std::vector<format::ColumnDef> columns)
    : columns_(std::move(columns)), layout_(&db.layout()), codePage_(db.codePage()) {}

namespace {
constexpr size_t kSampleRows = 4096;  // rows whose cells size the byte array
constexpr size_t kMostReserved = size_t{1} << 30;

// Gives back an array's unused room when it is more than an eighth of what it holds.
template <typename T>
void trim(std::vector<T>& v) {
  if (v.capacity() - v.size() > v.size() / 8) v.shrink_to_fit();
}

// Appends to the byte array. Once large it grows by an eighth, not by doubling: a doubled
// array of a large table is fresh memory the kernel has to clear, most of it given back by
// finish() at the cost of one more copy.
void append(std::vector<uint8_t>& bytes, format::ByteSpan data) {
  constexpr size_t kLarge = size_t{1} << 24;
  size_t need = bytes.size() + data.size();
  if (need > bytes.capacity()) {
    size_t grown = bytes.capacity() + (bytes.capacity() < kLarge ? bytes.capacity() : bytes.capacity() / 8);
    bytes.reserve(std::max(need, grown));
  }
  bytes.insert(bytes.end(), data.begin(), data.end());
}
}  // namespace

void RowSnapshot::reserve(size_t rows) {
  expectedRows_ = rows;
  ends_.reserve(rows * columns_.size());
  state_.reserve(rows * columns_.size());
}

void RowSnapshot::finish() {
  trim(bytes_);
  trim(ends_);
  trim(state_);
}

void RowSnapshot::add(Database& db, const format::RowView& row) {
  if (columns_.empty()) ++rowCount_;
  for (const auto& c : columns_) {
    uint8_t state = kNull;
    if (c.storedAsMaskBit()) {
      state = row.present(c.id) ? kTrue : kNull;
    } else if (auto bytes = row.columnBytes(c)) {
      format::ByteSpan b = *bytes;
      if (c.longValue()) {
        if (!b.empty()) {
          // The data itself: the long-value rows may be released before the cell is read.
          Bytes data = readLongValue(db, format::decodeLongValueRef(b));
          append(bytes_, data);
          state = kLongData;
        }
      } else {
        append(bytes_, b);
        state = kStored;
      }
    }
    if (bytes_.size() > 0xFFFFFFFFu) throw Error(ErrorKind::Unsupported, "The recordset is too large to keep in memory (more than 4 GB).");
    ends_.push_back(static_cast<uint32_t>(bytes_.size()));
    state_.push_back(state);
  }
  if (!columns_.empty() && state_.size() == kSampleRows * columns_.size() && expectedRows_ > kSampleRows) {
    // A sixteenth more than the sample's rate, for tables whose later rows run longer; not
    // past a gigabyte (long cells, or a row count a damaged definition overstates, are left
    // to grow the array as they come).
    // (Counted in bytes of the whole sample: a per-row rate rounded to whole bytes loses
    // more than the margin on short rows.)
    size_t sampled = bytes_.size() + kSampleRows;
    size_t want = sampled * (expectedRows_ / kSampleRows + 1);
    if (want <= kMostReserved) bytes_.reserve(want + want / 16);
  }
}

bool RowSnapshot::appendText(size_t row, size_t column, std::u16string& out) const {
  size_t cell = row * columns_.size() + column;
  const auto& c = columns_.at(column);
  if (state_.at(cell) != kStored || c.type() != ColumnType::Text || c.calculated() || layout_->jet3) return false;
  size_t start = cell == 0 ? 0 : ends_[cell - 1];
  format::appendUtf16Text(format::ByteSpan(bytes_.data() + start, ends_[cell] - start), out);
  return true;
}

Value RowSnapshot::value(size_t row, size_t column) const {
  size_t cell = row * columns_.size() + column;
  const auto& c = columns_.at(column);
  size_t start = cell == 0 ? 0 : ends_[cell - 1];
  format::ByteSpan b(bytes_.data() + start, ends_[cell] - start);
  switch (state_.at(cell)) {
    case kTrue: return true;
    case kNull: return c.storedAsMaskBit() ? Value{false} : Value{std::monostate{}};
    case kLongData: return format::decodeLongData(c, b, *layout_, codePage_);
    default: return format::decodeValue(c, b, *layout_, codePage_);
  }
}

}  // namespace jet
