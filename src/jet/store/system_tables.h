// What a new, empty database holds, as data: the engine's system tables (columns, flags,
// indexes), the catalog rows and the access-control rows the engine itself writes into a
// new file, and the few header values that differ per file version. new_database.cpp turns
// these into pages with the project's encoders; nothing here is bytes of a real file.
#pragma once
#include "jet/store/catalog.h"
#include <cstdint>
#include <string_view>
#include <vector>

#include "jet/format/layout.h"
#include "jet/format/value.h"

namespace jet::systables {

struct SystemColumn {
  std::u16string_view name;
  ColumnType type;
  uint16_t length;        // bytes; 0 for Memo/OLE
  uint8_t flags;          // column descriptor flags (format::kColFixed, ...)
  uint8_t extraFlags = 0;
  uint8_t precision = 0;  // Decimal only
};

struct SystemIndex {
  std::u16string_view name;
  std::vector<uint16_t> columns;  // column ids, all ascending
  uint8_t flags;                  // real-index flags (0x80 always, 01 unique, ...)
  uint8_t kind;                   // logical index kind: 1 primary key, 0 other
};

struct SystemTable {
  std::u16string_view name;
  uint8_t tableType;       // 0x53 engine table, 0x4E otherwise
  uint32_t catalogFlags;   // MSysObjects.Flags of its catalog row
  bool hasOwner;           // whether its catalog row names an owner (the engine)
  std::vector<SystemColumn> columns;  // in column-id order
  std::vector<SystemIndex> indexes;   // in index-number order
};

// Security ids as they read once unmasked. The names are what the pattern suggests.
enum class Sid { Engine, Admin, Users, Creator };
std::vector<uint8_t> sidBytes(Sid sid);

// The four engine tables, whose definitions the header names at pages 2-5, in that order.
const std::vector<SystemTable>& engineTables();
// ACE files also hold MSysComplexColumns and the templates of complex columns.
const std::vector<SystemTable>& complexTables();

// Catalog rows other than the tables' own: the containers and the database object.
struct CatalogObject {
  int32_t id;
  int32_t parentId;
  std::u16string_view name;
  int16_t type;
  uint32_t flags;
  Sid owner;
};
const std::vector<CatalogObject>& containerObjects();


// MSysACEs rows. Objects are named by id; the engine tables' ids are their TDEF pages.
struct AceRow {
  int32_t objectId;
  Sid sid;
  uint32_t acm;
  bool inheritable;
};
const std::vector<AceRow>& engineAces();
// The rows every further (complex-template) table gets.
std::vector<AceRow> tableAces(int32_t tableId);

// Header values that differ per version, in one place.
struct VersionTraits {
  format::FileVersion version;
  bool ace;                 // "Standard ACE DB" rather than "Standard Jet DB"
  uint8_t byte15;           // the byte after the version: 1 only in 2010-format files
  uint32_t headerUnknown;   // LE32 at 0x6A, meaning unknown, as the engine writes it
  uint8_t collationVersion; // 0 "General Legacy", 1 "General"
};
// The traits of a version we can create; nothing for others (Jet3, ACE16+).
const VersionTraits* versionTraits(format::FileVersion version);

}  // namespace jet::systables
