#include "jet/store/long_value.h"

#include "jet/format/data_page.h"
#include "jet/store/database.h"

namespace jet {

namespace {

// One row of an LVAL page, found through its own slot (a copy reads one per value: decoding
// every slot of the page each time would cost more than the copy).
format::ByteSpan lvalRow(Database& db, const page::PageRef& page, uint8_t row) {
  format::ByteSpan bytes(*page);
  auto slot = format::slotOf(bytes, db.layout(), row);
  if (!format::isLongValuePage(bytes)) damaged("a Memo/OLE value points to a page that holds no long values");
  if (!slot) damaged("a Memo/OLE value points to a missing row");
  return bytes.subspan(slot->start, static_cast<size_t>(slot->end - slot->start));
}

}  // namespace

void readLongValueInto(Database& db, const format::LongValueRef& ref, Bytes& out) {
  using Kind = format::LongValueRef::Kind;
  out.clear();
  if (ref.kind == Kind::Inline) {
    out.assign(ref.inlineData.begin(), ref.inlineData.end());
    return;
  }
  // Every stored byte of the value lies in the file, so a longer length is damage; the cap
  // also bounds the allocation and what a chain that loops can pile up.
  uint64_t fileBytes = static_cast<uint64_t>(db.pager().pageCount()) * db.pager().pageSize();
  if (ref.length > (1u << 30) || ref.length > fileBytes) damaged("a Memo/OLE value declares an impossible length");
  out.reserve(ref.length);
  if (ref.kind == Kind::SingleRow) {
    auto page = db.pager().read(ref.pointer.page);
    auto row = lvalRow(db, page, ref.pointer.row);
    if (row.size() < ref.length) damaged("a Memo/OLE value is shorter than its length");
    out.assign(row.begin(), row.begin() + ref.length);
    return;
  }
  format::RowPointer at = ref.pointer;
  uint32_t steps = 0;
  while (out.size() < ref.length) {
    if (at.page == 0) damaged("a Memo/OLE chain ends before its length");
    if (++steps > db.pager().pageCount() * 256u) damaged("a Memo/OLE chain loops");
    auto page = db.pager().read(at.page);
    auto row = lvalRow(db, page, at.row);
    format::RowPointer next = format::rowPointer(row, 0);
    size_t take = std::min<size_t>(row.size() - 4, ref.length - out.size());
    out.insert(out.end(), row.begin() + 4, row.begin() + 4 + static_cast<std::ptrdiff_t>(take));
    at = next;
  }
}

Bytes readLongValue(Database& db, const format::LongValueRef& ref) {
  Bytes out;
  readLongValueInto(db, ref, out);
  return out;
}

}  // namespace jet
