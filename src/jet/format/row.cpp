#include "jet/format/row.h"

namespace jet::format {

bool tableHasVarTable(const TableDef& def) {
  for (const auto& c : def.columns)
    if (!c.fixed()) return true;
  return false;
}

RowView::RowView(ByteSpan row, const Layout& L, bool hasVarTable) : row_(row), layout_(L) {
  size_t n = row.size();
  columnCount_ = L.rowCountSize == 2 ? le16(row, 0, "a row") : u8(row, 0, "a row");
  size_t maskSize = (columnCount_ + 7u) / 8u;
  if (maskSize + L.rowCountSize > n) damaged("a row is shorter than its null mask");
  nullMask_ = row.subspan(n - maskSize, maskSize);
  if (!hasVarTable) return;

  size_t countPos = n - maskSize - L.rowCountSize;
  size_t varCount = L.rowCountSize == 2 ? le16(row, countPos) : u8(row, countPos);
  if (L.rowCountSize == 2) {
    if ((varCount + 1) * 2 > countPos) damaged("a row's offset table overruns the row");
    varCount_ = varCount + 1;
    countPos_ = countPos;
  } else {
    // Jet3: one-byte offsets; rows longer than 256 bytes add "jump" bytes, each naming the
    // first offset entry that lies past the next multiple of 256.
    size_t jumps = (n - 1) / 256;
    if (jumps > countPos || varCount + 1 > countPos - jumps) damaged("a row's offset table overruns the row");
    size_t offsetsEnd = countPos - jumps;  // offsets sit below all the jump bytes
    // The last jump byte is filler when the variable data ends before that multiple of 256;
    // it still takes its place, so the offsets stay where they are.
    if (jumps > 0 && (offsetsEnd - 1 - varCount) / 256 < jumps) --jumps;
    varOffsets_.resize(varCount + 1);
    size_t used = 0;
    for (size_t k = 0; k <= varCount; ++k) {
      while (used < jumps && row[countPos - 1 - used] == k) ++used;
      varOffsets_[k] = static_cast<uint16_t>(row[offsetsEnd - 1 - k] + 256 * used);
    }
    varCount_ = varOffsets_.size();
  }
}

uint16_t RowView::varOffset(size_t k) const {
  if (!varOffsets_.empty()) return varOffsets_[k];
  return le16(row_, countPos_ - 2 * (k + 1));
}

bool RowView::present(uint16_t id) const {
  if (id >= columnCount_) return false;
  return (nullMask_[id / 8u] >> (id % 8u)) & 1u;
}

std::optional<ByteSpan> RowView::columnBytes(const ColumnDef& c) const {
  if (!present(c.id)) return std::nullopt;
  if (c.storedAsMaskBit()) return ByteSpan{};
  if (c.fixed()) {
    size_t start = layout_.rowCountSize + c.fixedOffset;
    return sub(row_, start, c.length, "a fixed column");
  }
  if (c.varSlot + 1u >= varCount_) return std::nullopt;  // row predates the column
  uint16_t a = varOffset(c.varSlot);
  uint16_t b = varOffset(c.varSlot + 1u);
  if (a > b || b > row_.size()) damaged("a variable column lies outside its row");
  return row_.subspan(a, static_cast<size_t>(b - a));
}

}  // namespace jet::format
