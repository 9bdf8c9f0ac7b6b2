// Small helpers shared by the pages and the engine.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "ado/variant.h"

namespace db {

// True when the file system reports a modification time for the path. Never throws: any
// failure (no such file, empty or malformed path) is an answer of false. A folder counts
// as existing.
bool FileExists(const std::string& path);

// The default when the value is the database null marker; the value itself otherwise (the
// empty text and zero are not null).
ado::Variant NullToDefault(const ado::Variant& value, const ado::Variant& fallback);

// True when two table names name the same table: Access compares names without regard to
// letter case.
bool SameTableName(std::u16string_view a, std::u16string_view b);

// True when the name equals an item of the list exactly (case-sensitive, whole text).
bool IsTableListed(const std::string& name, const std::vector<std::string>& listItems);

}  // namespace db
