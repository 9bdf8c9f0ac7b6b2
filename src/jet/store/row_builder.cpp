/*
 * Encodes one row of values against a table definition, turning each value into a RowValue cell
 * and then the whole row into bytes. Boolean mask-bit columns become presence flags, Memo and OLE
 * values go through writeLongValue, and other values go through encodeValue. Any invalid_argument
 * raised while encoding is rethrown as an InvalidArgument error that names the field or the
 * record.
 */
#include "jet/store/row_builder.h"

#include <stdexcept>

#include "jet/format/row_encode.h"
#include "jet/format/text.h"
#include "jet/store/database.h"
#include "jet/store/long_value_writer.h"

namespace jet {

namespace {

// Every per-field value error leaves through here, so the message always names the field.
[[noreturn]] void misfit(const format::ColumnDef& c, const std::string& why) {
  throw Error(ErrorKind::InvalidArgument, "The value does not fit the field '" + format::toUtf8(c.name) + "': " + why + ".");
}

}  // namespace

std::vector<uint8_t> buildRow(Database& db, uint32_t tdefPage, const format::TableDef& def, const std::vector<Value>& values) {
  const auto& L = db.layout();
  std::vector<format::RowValue> cells(def.columns.size());
  for (size_t i = 0; i < def.columns.size(); ++i) {
    const auto& c = def.columns[i];
    const Value& v = values.at(i);
    // A mask-bit column is present only for a true bool; null, false or a non-bool value all store
    // as absent.
    if (c.storedAsMaskBit()) {
      auto b = std::get_if<bool>(&v);
      cells[i].present = b && *b;
      continue;
    }
    if (isNull(v)) continue;
    cells[i].present = true;
    try {
      if (c.longValue()) {
        Bytes data;
        if (c.type() == ColumnType::Memo) {
          auto text = std::get_if<std::u16string>(&v);
          if (!text) misfit(c, "a Memo field holds text");
          // Jet3 layouts store Memo text in the database code page; other layouts store it as
          // UTF-16, compressed when the column's extra flags ask for it.
          data = L.jet3 ? format::encodeCodePageTextOrThrow(*text, db.codePage())
                        : format::encodeUtf16Text(*text, (c.extraFlags & format::kExtraCompressedUnicode) != 0);
        } else {
          auto bytes = std::get_if<Bytes>(&v);
          if (!bytes) misfit(c, "an OLE Object field holds bytes");
          data = *bytes;
        }
        // writeLongValue fills the cell's bytes for both Memo and OLE data, writing long-value
        // pages of this table when the data needs them.
        writeLongValue(cells[i].bytes, db, tdefPage, def, c, data);
      } else {
        cells[i].bytes = format::encodeValue(c, v, L, db.codePage());
        if (c.type() == ColumnType::Text && c.length > 0) {
          auto text = std::get_if<std::u16string>(&v);
          // The length check runs after encoding and counts text units times unit size: 30
          // characters at 2 bytes each make 60, which is refused for a field of length 50.
          if (text && text->size() * L.textUnitBytes > c.length) misfit(c, "the text is longer than the field allows");
        }
      }
    } catch (const std::invalid_argument& e) {
      misfit(c, e.what());
    }
  }
  try {
    auto row = format::encodeRow(def, cells, L);
    // The limit applies to the fully encoded row, after encodeRow has laid out every cell.
    if (row.size() > L.maxRowSize)
      throw Error(ErrorKind::InvalidArgument,
                  "The record is too large (more than " + std::to_string(L.maxRowSize) + " bytes).");
    return row;
  } catch (const std::invalid_argument& e) {
    throw Error(ErrorKind::InvalidArgument, std::string("The record cannot be stored: ") + e.what() + ".");
  }
}

}  // namespace jet
