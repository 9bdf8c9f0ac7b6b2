#include "jet/store/catalog.h"

#include "jet/store/database.h"
#include "jet/store/table_reader.h"

namespace jet {

namespace {

constexpr uint32_t kCatalogPage = 2;

char16_t foldCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  if (c >= 0x100 && c <= 0x17F && (c & 1) && c != 0x131 && c != 0x138 && c != 0x149) return static_cast<char16_t>(c - 1);
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
  return c;
}

const format::ColumnDef* column(const format::TableDef& def, std::u16string_view name) {
  for (const auto& c : def.columns)
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace

bool namesEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (foldCase(a[i]) != foldCase(b[i])) return false;
  return true;
}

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
  const auto* id = column(def, u"Id");
  const auto* parent = column(def, u"ParentId");
  const auto* name = column(def, u"Name");
  const auto* type = column(def, u"Type");
  const auto* flags = column(def, u"Flags");
  if (!id || !parent || !name || !type || !flags) damaged("the catalog table lacks its columns");
  std::vector<CatalogEntry> entries;
  while (cursor.next()) {
    CatalogEntry e;
    auto v = cursor.value(*id);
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
      if (e.parentId != kTablesContainerId) return TableKind::Unlisted;
      if ((e.flags & kFlagComplexTemplate) == kFlagComplexTemplate) return TableKind::Unlisted;
      if (e.flags & kFlagEngineSystem) return TableKind::System;
      if (e.flags & (kFlagAccessSystem | kFlagHidden)) return TableKind::AccessTable;
      return TableKind::User;
    case kObjLinkedTable: return TableKind::Linked;
    case kObjOdbcLinkedTable: return TableKind::PassThrough;
    case kObjQuery: return TableKind::View;
    default: return TableKind::Unlisted;
  }
}

std::vector<const CatalogEntry*> Catalog::schemaObjects() const {
  std::vector<const CatalogEntry*> out;
  for (const auto& e : entries_)
    if (kindOf(e) != TableKind::Unlisted) out.push_back(&e);
  return out;
}

const CatalogEntry* Catalog::findTable(std::u16string_view name) const {
  // The name as stored is the usual case (one lookup per statement): try it first.
  for (const auto& e : entries_)
    if (e.type == kObjLocalTable && e.name == name) return &e;
  for (const auto& e : entries_)
    if (e.type == kObjLocalTable && namesEqual(e.name, name)) return &e;
  return nullptr;
}

std::vector<const CatalogEntry*> Catalog::userTables() const {
  std::vector<const CatalogEntry*> out;
  for (const auto& e : entries_)
    if (kindOf(e) == TableKind::User) out.push_back(&e);
  return out;
}

}  // namespace jet
