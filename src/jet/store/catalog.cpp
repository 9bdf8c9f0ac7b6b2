/*
 * Reads the catalog table's rows into memory and classifies them. read() scans every row once and
 * pulls five columns by name; a field keeps its default when its cell is null or of another type.
 * kindOf() maps an entry's type and flags to a table kind, and the lookups filter the kept
 * entries. findTable remembers where it last found an exact match, so looking up the same table
 * again costs one comparison.
 */
#include "jet/store/catalog.h"

#include "jet/store/database.h"
#include "jet/store/table_reader.h"

namespace jet {

// Unlisted maps to an empty name; the return after the switch covers a value outside the enum.
std::string tableTypeName(TableKind kind) {
  switch (kind) {
    case TableKind::User: return "TABLE";
    case TableKind::System: return "SYSTEM TABLE";
    case TableKind::AccessTable: return "ACCESS TABLE";
    case TableKind::Linked: return "LINK";
    case TableKind::PassThrough: return "PASS-THROUGH";
    case TableKind::View: return "VIEW";
    case TableKind::Unlisted: return "";
  }
  return "";
}

Catalog Catalog::read(Database& db) {
  RowCursor cursor(db, kCatalogPage);
  const auto& def = cursor.def();
  const auto* id = format::findColumn(def, u"Id");
  const auto* parent = format::findColumn(def, u"ParentId");
  const auto* name = format::findColumn(def, u"Name");
  const auto* type = format::findColumn(def, u"Type");
  const auto* flags = format::findColumn(def, u"Flags");
  // All five columns must exist, or the catalog is treated as damaged before any row is read.
  if (!id || !parent || !name || !type || !flags) damaged("the catalog table lacks its columns");
  std::vector<CatalogEntry> entries;
  while (cursor.next()) {
    CatalogEntry e;
    auto v = cursor.value(*id);
    // get_if leaves the default in place for a null cell or one of another type, so such rows are
    // still kept, with only some fields set.
    if (auto p = std::get_if<int32_t>(&v)) e.id = *p;
    v = cursor.value(*parent);
    if (auto p = std::get_if<int32_t>(&v)) e.parentId = *p;
    v = cursor.value(*name);
    if (auto p = std::get_if<std::u16string>(&v)) e.name = *p;
    v = cursor.value(*type);
    if (auto p = std::get_if<int16_t>(&v)) e.type = *p;
    v = cursor.value(*flags);
    if (auto p = std::get_if<int32_t>(&v)) e.flags = static_cast<uint32_t>(*p);
    entries.push_back(std::move(e));
  }
  return Catalog(std::move(entries));
}

TableKind Catalog::kindOf(const CatalogEntry& e) {
  switch (e.type) {
    case kObjLocalTable:
      // Only local tables directly under the tables container are listed. The complex-template
      // test needs every bit of its mask set, and the engine-system flag is tested before the
      // Access flag, so a table with both flags counts as System.
      if (e.parentId != kTablesContainerId) return TableKind::Unlisted;
      if ((e.flags & kFlagComplexTemplate) == kFlagComplexTemplate) return TableKind::Unlisted;
      if (e.flags & kFlagEngineSystem) return TableKind::System;
      // Hidden (0x8) is Access's navigation-pane attribute: a table the user hid is still a
      // user table. Only Access's own tables carry 0x2.
      if (e.flags & kFlagAccessSystem) return TableKind::AccessTable;
      return TableKind::User;
    case kObjLinkedTable: return TableKind::Linked;
    case kObjOdbcLinkedTable: return TableKind::PassThrough;
    case kObjQuery: return TableKind::View;
    default: return TableKind::Unlisted;
  }
}

std::vector<const CatalogEntry*> Catalog::schemaObjects() const {
  // The pointers point into entries_ and stay valid only as long as this catalog's entries do.
  std::vector<const CatalogEntry*> out;
  for (const auto& e : entries_)
    if (kindOf(e) != TableKind::Unlisted) out.push_back(&e);
  return out;
}

const CatalogEntry* Catalog::findTable(std::u16string_view name) const {
  // The name as stored is the usual case (one lookup per statement): try it first, where it
  // was found last, then everywhere.
  if (lastFound_ < entries_.size() && entries_[lastFound_].type == kObjLocalTable && entries_[lastFound_].name == name)
    return &entries_[lastFound_];
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].type == kObjLocalTable && entries_[i].name == name) {
      lastFound_ = i;
      return &entries_[i];
    }
  for (const auto& e : entries_)
    if (e.type == kObjLocalTable && namesEqual(e.name, name)) return &e;
  return nullptr;
}

std::vector<const CatalogEntry*> Catalog::userTables() const {
  std::vector<const CatalogEntry*> out;
  // Hidden tables are included, because the hidden flag is not tested; system tables, Access
  // tables, links and queries are left out.
  for (const auto& e : entries_)
    if (kindOf(e) == TableKind::User) out.push_back(&e);
  return out;
}

}  // namespace jet
