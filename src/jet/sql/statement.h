// The statements the engine executes, as parsed from SQL text.
#pragma once
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace jet::sql {

// SELECT * | col, ... [INTO [New]] FROM [T]
struct Select {
  std::vector<std::u16string> columns;  // empty for *
  std::u16string table;
  std::optional<std::u16string> into;
};

using Statement = std::variant<Select>;

// Parses one statement (a trailing ';' is allowed). Throws SqlSyntax with a description.
Statement parse(std::u16string_view sql);

}  // namespace jet::sql
