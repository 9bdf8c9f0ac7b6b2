/*
 * Implements small helpers over the file system, variants and table names.
 */
#include "db/values.h"

#include <filesystem>
#include <system_error>

#include "jet/store/catalog.h"

namespace db {

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  (void)std::filesystem::last_write_time(std::filesystem::path(path), ec);
  return !ec;
}

ado::Variant NullToDefault(const ado::Variant& value, const ado::Variant& fallback) {
  return ado::isNull(value) ? fallback : value;
}

bool SameTableName(std::u16string_view a, std::u16string_view b) { return jet::namesEqual(a, b); }

// A linear search for an exact match.
bool IsTableListed(const std::string& name, const std::vector<std::string>& listItems) {
  for (const auto& item : listItems)
    if (item == name) return true;
  return false;
}

}  // namespace db
