/*
 * Holds what a new database contains as plain data: the engine tables' columns and indexes, the
 * complex-column templates, the container catalog rows, the access-control rows and the header
 * values that change per version. Each accessor that returns a reference builds its vector once,
 * as a function-local static, on its first call and hands the same object to every later caller.
 * sidBytes and tableAces build a new vector on each call. Column flag bytes combine format's
 * descriptor bits with the engine's extra bits defined below. Index column lists name columns by
 * their position in the table's column list, which is taken as the column id.
 */
#include "jet/store/system_tables.h"

#include "jet/format/table_def.h"

namespace jet::systables {

namespace {

using format::kColAutoLong;
using format::kColFixed;
using format::kColUpdatable;

// Engine tables mark their columns with two more bits (0x10 on every column, 0x20 on the
// security-id columns); their meaning is not known, the engine always sets them.
constexpr uint8_t kSysFixed = 0x10 | kColUpdatable | kColFixed;     // 0x13
// Differs from kSysFixed only in lacking kColFixed; variable columns carry no fixed-part flag.
constexpr uint8_t kSysVariable = 0x10 | kColUpdatable;              // 0x12
constexpr uint8_t kSysSid = 0x20 | 0x10 | kColUpdatable;            // 0x32
// User tables and the complex templates use the plain descriptor bits, without the engine's 0x10.
constexpr uint8_t kUserFixed = kColUpdatable | kColFixed;           // 0x03
constexpr uint8_t kUserVariable = kColUpdatable;                    // 0x02
// The attachment template's columns carry this extra flag; its meaning is not known.
constexpr uint8_t kAttachmentExtra = 0x10;

// Bits combined into SystemIndex::flags; every index listed in this file sets kIndexAlways.
constexpr uint8_t kIndexAlways = 0x80;
constexpr uint8_t kIndexUnique = 0x01;
constexpr uint8_t kIndexIgnoreNulls = 0x02;
constexpr uint8_t kIndexRequired = 0x08;

// Also the length given to every Binary column here (Owner, SID, RmtInfoShort, Order).
constexpr uint16_t kTextBytes = 510;  // Text(255) as UTF-16
constexpr uint8_t kEngineTable = 0x53;
constexpr uint8_t kOtherTable = 0x4E;
// kEngineSystem is the catalog flags of the four engine tables, of MSysComplexColumns and of the
// container objects; every template table gets kComplexTemplate instead.
constexpr uint32_t kEngineSystem = 0x80000000u;
constexpr uint32_t kComplexTemplate = 0x80030000u;

// MSysObjects.Type values used by containerObjects: the three containers get 3 and MSysDb gets 2.
constexpr int16_t kTypeDatabase = 2;
constexpr int16_t kTypeContainer = 3;

// Access rights as the engine grants them in a new file (bit meanings are not needed).
constexpr uint32_t kAcmOwnerTable = 0x00060000;
constexpr uint32_t kAcmOwnerRelationshipsTable = 0x000E0000;
constexpr uint32_t kAcmUsersTable = 0x00000014;
constexpr uint32_t kAcmCreatorContainer = 0x000F00FE;
constexpr uint32_t kAcmOwnerContainer = 0x00060001;
constexpr uint32_t kAcmUsersTables = 0x000FFEFF;
constexpr uint32_t kAcmUsersRelationships = 0x000FFFFF;
constexpr uint32_t kAcmOwnerDatabases = 0x00060000;
constexpr uint32_t kAcmOwnerDatabase = 0x0006000E;
constexpr uint32_t kAcmUsersDatabase = 0x0000000E;

// Ids 2 to 5 follow the order of engineTables(): MSysObjects, MSysACEs, MSysQueries,
// MSysRelationships.
constexpr int32_t kObjectsId = 2, kAcesId = 3, kQueriesId = 4, kRelationshipsTableId = 5;

// Builds a template table with a single column named Value and no indexes; `fixed` picks
// kUserFixed or kUserVariable, and precision is passed only by the Decimal template.
SystemTable valueTemplate(std::u16string_view name, ColumnType type, uint16_t length, bool fixed, uint8_t precision = 0) {
  return {name, kOtherTable, kComplexTemplate, false,
          {{u"Value", type, length, fixed ? kUserFixed : kUserVariable, 0, precision}}, {}};
}

}  // namespace

// Each of the four Sid values maps to its own two bytes.
std::vector<uint8_t> sidBytes(Sid sid) {
  switch (sid) {
    case Sid::Engine: return {0x02, 0x03};
    case Sid::Admin: return {0x03, 0x01};
    case Sid::Users: return {0x02, 0x01};
    case Sid::Creator: return {0x02, 0x04};
  }
  // Reached only by a Sid outside the four enumerators, for example one cast from an integer; the
  // result is then empty.
  return {};
}

// The vector is built on the first call; later calls return the same object.
const std::vector<SystemTable>& engineTables() {
  // In MSysObjects, ParentIdName spans ParentId and Name (ids 1 and 2) and the Id index is the
  // primary-key kind. MSysACEs' only index is required but not unique. MSysQueries has one unique
  // three-column index of kind 1. MSysRelationships has three ignore-nulls indexes over columns 0,
  // 4 and 6.
  static const std::vector<SystemTable> tables = {
      {u"MSysObjects", kEngineTable, kEngineSystem, true,
       {{u"Id", ColumnType::Long, 4, kSysFixed},
        {u"ParentId", ColumnType::Long, 4, kSysFixed},
        {u"Name", ColumnType::Text, kTextBytes, kSysVariable},
        {u"Type", ColumnType::Integer, 2, kSysFixed},
        {u"DateCreate", ColumnType::DateTime, 8, kSysFixed},
        {u"DateUpdate", ColumnType::DateTime, 8, kSysFixed},
        {u"Owner", ColumnType::Binary, kTextBytes, kSysSid},
        {u"Flags", ColumnType::Long, 4, kSysFixed},
        {u"Database", ColumnType::Memo, 0, kSysVariable},
        {u"Connect", ColumnType::Memo, 0, kSysVariable},
        {u"ForeignName", ColumnType::Text, kTextBytes, kSysVariable},
        {u"RmtInfoShort", ColumnType::Binary, kTextBytes, kSysVariable},
        {u"RmtInfoLong", ColumnType::Ole, 0, kSysVariable},
        {u"Lv", ColumnType::Ole, 0, kSysVariable},
        {u"LvProp", ColumnType::Ole, 0, kSysVariable},
        {u"LvModule", ColumnType::Ole, 0, kSysVariable},
        {u"LvExtra", ColumnType::Ole, 0, kSysVariable}},
       {{u"ParentIdName", {1, 2}, kIndexAlways | kIndexUnique, 0}, {u"Id", {0}, kIndexAlways | kIndexUnique, 1}}},
      {u"MSysACEs", kEngineTable, kEngineSystem, true,
       {{u"ObjectId", ColumnType::Long, 4, kSysFixed},
        {u"SID", ColumnType::Binary, kTextBytes, kSysSid},
        {u"ACM", ColumnType::Long, 4, kSysFixed},
        {u"FInheritable", ColumnType::Boolean, 1, kSysFixed}},
       {{u"ObjectId", {0}, kIndexAlways | kIndexRequired, 0}}},
      {u"MSysQueries", kEngineTable, kEngineSystem, true,
       {{u"ObjectId", ColumnType::Long, 4, kSysFixed},
        {u"Attribute", ColumnType::Byte, 1, kSysFixed},
        {u"Order", ColumnType::Binary, kTextBytes, kSysVariable},
        {u"Name1", ColumnType::Text, kTextBytes, kSysVariable},
        {u"Name2", ColumnType::Text, kTextBytes, kSysVariable},
        {u"Expression", ColumnType::Memo, 0, kSysVariable},
        {u"Flag", ColumnType::Integer, 2, kSysFixed},
        {u"LvExtra", ColumnType::Long, 4, kSysFixed}},
       {{u"ObjectIdAttribute", {0, 1, 2}, kIndexAlways | kIndexUnique, 1}}},
      {u"MSysRelationships", kEngineTable, kEngineSystem, true,
       {{u"szRelationship", ColumnType::Text, kTextBytes, kSysVariable},
        {u"grbit", ColumnType::Long, 4, kSysFixed},
        {u"ccolumn", ColumnType::Long, 4, kSysFixed},
        {u"icolumn", ColumnType::Long, 4, kSysFixed},
        {u"szObject", ColumnType::Text, kTextBytes, kSysVariable},
        {u"szColumn", ColumnType::Text, kTextBytes, kSysVariable},
        {u"szReferencedObject", ColumnType::Text, kTextBytes, kSysVariable},
        {u"szReferencedColumn", ColumnType::Text, kTextBytes, kSysVariable}},
       {{u"szRelationship", {0}, kIndexAlways | kIndexIgnoreNulls, 0},
        {u"szObject", {4}, kIndexAlways | kIndexIgnoreNulls, 0},
        {u"szReferencedObject", {6}, kIndexAlways | kIndexIgnoreNulls, 0}}},
  };
  return tables;
}

// Ten tables: MSysComplexColumns, eight one-column value templates and the six-column attachment
// template. MSysComplexColumns has the non-engine table type but engine catalog flags and no
// owner; its ComplexID is an AutoNumber column, indexed by the unique, primary-kind IdxID.
const std::vector<SystemTable>& complexTables() {
  static const std::vector<SystemTable> tables = {
      {u"MSysComplexColumns", kOtherTable, kEngineSystem, false,
       {{u"ColumnName", ColumnType::Text, kTextBytes, kSysVariable},
        {u"ComplexTypeObjectID", ColumnType::Long, 4, kSysFixed},
        {u"FlatTableID", ColumnType::Long, 4, kSysFixed},
        {u"ConceptualTableID", ColumnType::Long, 4, kSysFixed},
        {u"ComplexID", ColumnType::Long, 4, kSysFixed | kColAutoLong}},
       {{u"IdxID", {4}, kIndexAlways | kIndexRequired | kIndexIgnoreNulls | kIndexUnique, 1},
        {u"IdxConceptualTableID", {3}, kIndexAlways | kIndexRequired | kIndexIgnoreNulls, 0},
        {u"IdxFlatTableID", {2}, kIndexAlways | kIndexRequired | kIndexIgnoreNulls, 0}}},
      valueTemplate(u"MSysComplexType_UnsignedByte", ColumnType::Byte, 1, true),
      valueTemplate(u"MSysComplexType_Short", ColumnType::Integer, 2, true),
      valueTemplate(u"MSysComplexType_Long", ColumnType::Long, 4, true),
      valueTemplate(u"MSysComplexType_IEEESingle", ColumnType::Single, 4, true),
      valueTemplate(u"MSysComplexType_IEEEDouble", ColumnType::Double, 8, true),
      valueTemplate(u"MSysComplexType_GUID", ColumnType::Guid, 16, true),
      // The engine stores this template's Decimal as a variable column of 9 bytes.
      valueTemplate(u"MSysComplexType_Decimal", ColumnType::Numeric, 9, false, 18),
      valueTemplate(u"MSysComplexType_Text", ColumnType::Text, kTextBytes, false),
      {u"MSysComplexType_Attachment", kOtherTable, kComplexTemplate, false,
       {{u"FileURL", ColumnType::Memo, 0, kUserVariable, kAttachmentExtra},
        {u"FileName", ColumnType::Text, kTextBytes, kUserVariable, kAttachmentExtra},
        {u"FileType", ColumnType::Text, kTextBytes, kUserVariable, kAttachmentExtra},
        {u"FileData", ColumnType::Ole, 0, kUserVariable, kAttachmentExtra},
        {u"FileTimeStamp", ColumnType::DateTime, 8, kUserFixed, kAttachmentExtra},
        {u"FileFlags", ColumnType::Long, 4, kUserFixed, kAttachmentExtra}},
       {}},
  };
  return tables;
}

// The three containers sit directly under the root container and are owned by Sid::Engine; MSysDb
// sits in the Databases container and is owned by Sid::Admin.
const std::vector<CatalogObject>& containerObjects() {
  static const std::vector<CatalogObject> objects = {
      {kTablesContainerId, kRootContainerId, u"Tables", kTypeContainer, kEngineSystem, Sid::Engine},
      {kDatabasesContainerId, kRootContainerId, u"Databases", kTypeContainer, kEngineSystem, Sid::Engine},
      {kRelationshipsContainerId, kRootContainerId, u"Relationships", kTypeContainer, kEngineSystem, Sid::Engine},
      {kDatabaseObjectId, kDatabasesContainerId, u"MSysDb", kTypeDatabase, kEngineSystem, Sid::Admin},
  };
  return objects;
}

// Only the Creator and Users rows of the Tables and Relationships containers are inheritable.
// MSysACEs gets an Admin row but no Users row, and MSysRelationships' Admin row uses its own
// rights value.
const std::vector<AceRow>& engineAces() {
  // The order is the engine's; nothing depends on it but a byte-for-byte comparison.
  static const std::vector<AceRow> aces = {
      {kObjectsId, Sid::Admin, kAcmOwnerTable, false},
      {kAcesId, Sid::Admin, kAcmOwnerTable, false},
      {kQueriesId, Sid::Admin, kAcmOwnerTable, false},
      {kRelationshipsTableId, Sid::Admin, kAcmOwnerRelationshipsTable, false},
      {kTablesContainerId, Sid::Creator, kAcmCreatorContainer, true},
      {kTablesContainerId, Sid::Admin, kAcmOwnerContainer, false},
      {kRelationshipsContainerId, Sid::Creator, kAcmCreatorContainer, true},
      {kRelationshipsContainerId, Sid::Admin, kAcmOwnerContainer, false},
      {kDatabasesContainerId, Sid::Admin, kAcmOwnerDatabases, false},
      {kDatabaseObjectId, Sid::Admin, kAcmOwnerDatabase, false},
      {kDatabaseObjectId, Sid::Users, kAcmUsersDatabase, false},
      {kQueriesId, Sid::Users, kAcmUsersTable, false},
      {kRelationshipsTableId, Sid::Users, kAcmUsersTable, false},
      {kObjectsId, Sid::Users, kAcmUsersTable, false},
      {kTablesContainerId, Sid::Users, kAcmUsersTables, true},
      {kRelationshipsContainerId, Sid::Users, kAcmUsersRelationships, true},
  };
  return aces;
}

// Gives the same pair of rows that MSysObjects gets in engineAces, with a new vector on each call.
std::vector<AceRow> tableAces(int32_t tableId) {
  return {{tableId, Sid::Admin, kAcmOwnerTable, false}, {tableId, Sid::Users, kAcmUsersTable, false}};
}

// Searches the three known versions in order. The pointer addresses a static array, so it stays
// valid for the program's lifetime, and callers must check for nullptr before creating a file.
// Only Ace14 sets byte15 and the newer collation version.
const VersionTraits* versionTraits(format::FileVersion version) {
  static const VersionTraits traits[] = {
      {format::FileVersion::Jet4, false, 0, 0x261C, 0},
      {format::FileVersion::Ace12, true, 0, 0x11A6, 0},
      {format::FileVersion::Ace14, true, 1, 0x11A6, 1},
  };
  for (const auto& t : traits)
    if (t.version == version) return &t;
  return nullptr;
}

}  // namespace jet::systables
