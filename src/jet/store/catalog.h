// The catalog: the rows of MSysObjects that name tables, queries and containers.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jet/format/text.h"

namespace jet {

class Database;

// Object types in MSysObjects.Type.
inline constexpr int16_t kObjLocalTable = 1;
inline constexpr int16_t kObjDatabase = 2;
inline constexpr int16_t kObjContainer = 3;
inline constexpr int16_t kObjOdbcLinkedTable = 4;
inline constexpr int16_t kObjQuery = 5;
inline constexpr int16_t kObjLinkedTable = 6;
inline constexpr int16_t kObjRelationship = 8;

// The definition of MSysObjects, the catalog table.
inline constexpr uint32_t kCatalogPage = 2;

inline constexpr int32_t kRootContainerId = 0x0F000000;  // parent of the containers
inline constexpr int32_t kTablesContainerId = 0x0F000001;
inline constexpr int32_t kDatabasesContainerId = 0x0F000002;
inline constexpr int32_t kRelationshipsContainerId = 0x0F000003;
inline constexpr int32_t kDatabaseObjectId = 0x10000000;  // MSysDb
inline constexpr uint32_t kFlagEngineSystem = 0x80000000u;
inline constexpr uint32_t kFlagAccessSystem = 0x00000002u;
inline constexpr uint32_t kFlagHidden = 0x00000008u;
inline constexpr uint32_t kFlagComplexTemplate = 0x00030000u;

struct CatalogEntry {
  int32_t id = 0;
  int32_t parentId = 0;
  std::u16string name;
  int16_t type = 0;
  uint32_t flags = 0;
  uint32_t tdefPage() const { return static_cast<uint32_t>(id) & 0x00FFFFFFu; }
};

// How a table presents itself to a tables schema rowset.
enum class TableKind { User, System, AccessTable, Linked, PassThrough, View, Unlisted };
std::string tableTypeName(TableKind kind);  // "TABLE", "SYSTEM TABLE", ...

class Catalog {
 public:
  explicit Catalog(std::vector<CatalogEntry> entries) : entries_(std::move(entries)) {}
  static Catalog read(Database& db);

  const std::vector<CatalogEntry>& entries() const { return entries_; }
  // Objects in the Tables container (local and linked tables, queries are elsewhere), and
  // queries, in catalog order.
  std::vector<const CatalogEntry*> schemaObjects() const;
  static TableKind kindOf(const CatalogEntry& e);
  // A local table by name, compared as Access compares names (case-insensitively).
  const CatalogEntry* findTable(std::u16string_view name) const;
  // Local user tables (kind User), in catalog order.
  std::vector<const CatalogEntry*> userTables() const;

 private:
  std::vector<CatalogEntry> entries_;
  // Where findTable last found a table: a run of statements on one table (a delete per
  // duplicate) finds it there at once. Databases are used from one thread at a time.
  mutable size_t lastFound_ = 0;
};

using format::namesEqual;

}  // namespace jet
