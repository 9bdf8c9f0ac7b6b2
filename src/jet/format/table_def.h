// The table definition (TDEF): counters, map pointers, column descriptors and names,
// index blocks and the long-value map list. Decoded from the concatenated definition
// (the first page whole, then each continuation page from offset 8).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jet/format/bytes.h"
#include "jet/format/header.h"
#include "jet/format/layout.h"
#include "jet/format/value.h"

namespace jet::format {

// Column descriptor flag bits.
inline constexpr uint8_t kColFixed = 0x01;
inline constexpr uint8_t kColUpdatable = 0x02;
inline constexpr uint8_t kColAutoLong = 0x04;
inline constexpr uint8_t kColAutoGuid = 0x40;
inline constexpr uint8_t kColHyperlink = 0x80;
inline constexpr uint8_t kExtraCompressedUnicode = 0x01;
inline constexpr uint8_t kExtraCalculated = 0xC0;

struct ColumnDef {
  std::u16string name;
  uint8_t rawType = 0;      // the descriptor's type byte
  // Calculated columns: the type of the computed values (the column's ResultType property),
  // 0 when unknown. The descriptor's type byte says only how the wrapped value is stored.
  uint8_t resultType = 0;
  uint16_t id = 0;          // indexes the row's null mask
  uint16_t varSlot = 0;     // variable columns: index into the row's offset table
  uint16_t number = 0;      // the second column number
  uint8_t flags = 0;
  uint8_t extraFlags = 0;
  uint16_t fixedOffset = 0; // fixed columns: offset within the fixed area
  uint16_t length = 0;      // bytes as declared
  uint8_t precision = 0;
  uint8_t scale = 0;
  Collation collation;
  uint16_t codePage = 0;    // Jet3 text columns
  std::array<uint8_t, 25> descriptor{};  // the stored bytes, for copying a definition
  uint16_t descriptorIndex = 0;  // position among the stored descriptors (names follow it too)
  uint16_t unknown = 0;          // Jet3: the LE16 of unknown meaning (Layout::colUnknown), kept

  // The type of the column's values: for a calculated column its result type.
  ColumnType type() const {
    return static_cast<ColumnType>(calculated() && resultType != 0 ? resultType : rawType);
  }
  bool fixed() const { return (flags & kColFixed) != 0; }
  bool calculated() const { return (extraFlags & kExtraCalculated) == kExtraCalculated; }
  // A Yes/No column's value is its null-mask bit, and it has no bytes; a calculated Yes/No
  // result is a wrapped byte like any other calculated value.
  bool storedAsMaskBit() const { return type() == ColumnType::Boolean && !calculated(); }
  // Memo and OLE values (calculated Memo results too) live in long-value records; the row
  // holds a 12-byte reference.
  bool longValue() const { return type() == ColumnType::Memo || type() == ColumnType::Ole; }
};

struct IndexColumn {
  uint16_t columnId = 0;
  bool ascending = true;
};

struct RealIndexDef {
  std::vector<IndexColumn> columns;
  RowPointer map;
  uint32_t rootPage = 0;
  uint8_t flags = 0;
  uint32_t uniqueCount = 0;  // from the count record before the columns
  uint32_t totalCount = 0;   // the count record's first field, set by compacting
  // Bytes of unknown meaning that Access leaves in the block (often stale memory); kept so
  // that re-encoding a definition does not change them. Zeros for a new index.
  std::array<uint8_t, 4> unknown{};
  std::array<uint8_t, 5> tail{};  // after the flags (Jet4+)
  std::array<uint8_t, 10> spareOrder{};  // the order bytes of the unused column slots
};

struct LogicalIndexDef {
  std::u16string name;
  uint32_t number = 0;
  uint32_t realIndex = 0;
  uint8_t relatedTableType = 0;
  uint32_t relatedIndex = 0xFFFFFFFF;
  uint32_t relatedTable = 0;
  uint8_t cascadeUpdate = 0;
  uint8_t cascadeDelete = 0;
  uint8_t kind = 0;  // 1 primary key, 2 foreign key
};

struct LongValueMaps {
  uint16_t columnId = 0;
  RowPointer owned;
  RowPointer free;
};

struct TableDef {
  uint32_t length = 0;  // tdef_len
  uint32_t rowCount = 0;
  uint32_t autoNumber = 0;
  int32_t autoIncrement = 1;
  uint32_t complexCounter = 0;
  uint8_t tableType = 0x4E;
  uint16_t nextColumnId = 0;
  uint16_t varColumnCount = 0;
  uint16_t columnCount = 0;
  uint32_t logicalIndexCount = 0;
  uint32_t realIndexCount = 0;
  RowPointer ownedMap;
  RowPointer freeMap;
  std::vector<ColumnDef> columns;  // in field order (by column id)
  std::vector<RealIndexDef> realIndexes;
  std::vector<LogicalIndexDef> logicalIndexes;
  std::vector<LongValueMaps> longValueMaps;
  bool hasLongValueMapList = false;
  std::array<uint8_t, 8> junk{};  // Jet4+ bytes at Layout::tdefJunk: no known meaning, kept
};

// The column of that exact name, if any.
const ColumnDef* findColumn(const TableDef& def, std::u16string_view name);

// Decodes a definition. Throws DamagedFile when counts or lengths overrun the bytes.
TableDef decodeTableDef(ByteSpan definition, const Layout& layout, uint16_t codePage);

}  // namespace jet::format
