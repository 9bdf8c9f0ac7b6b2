// The statements the engine executes, as parsed from SQL text. Keywords are case-blind;
// names may be bare, [bracketed] or `back-quoted`.
#pragma once
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace jet::sql {

// A literal in a statement: a number (kept as written), a text, or NULL.
struct Literal {
  enum class Kind { Number, Text, Null } kind = Kind::Null;
  std::u16string text;
};

struct OrderItem {
  std::u16string column;
  bool descending = false;
};

// column = literal (the only condition the engine's statements use)
struct Condition {
  std::u16string column;
  Literal value;
};

// SELECT * | col, ... [INTO [New]] FROM [T] [WHERE c = v] [ORDER BY c [ASC|DESC], ...]
struct Select {
  std::vector<std::u16string> columns;  // empty for *
  std::u16string table;
  std::optional<std::u16string> into;
  std::optional<Condition> where;
  std::vector<OrderItem> orderBy;
};

// DELETE [*] FROM [T] [WHERE c = v]
struct Delete {
  std::u16string table;
  std::optional<Condition> where;
};

// DROP TABLE [T]
struct DropTable {
  std::u16string table;
};

// ALTER TABLE [T] ADD [COLUMN] [C] type [(size)] [IDENTITY(seed, step)]
struct AddColumn {
  std::u16string table;
  std::u16string column;
  std::u16string typeName;  // as written, upper-cased: LONG, TEXT, ...
  std::optional<int> size;
  bool identity = false;
  int seed = 1;
  int step = 1;
};

// CREATE TABLE [T] (col type [(size)], ...)
struct CreateTable {
  std::u16string table;
  std::vector<AddColumn> columns;  // table member unused
};

// INSERT INTO [T] [(col, ...)] VALUES (v, ...)
struct Insert {
  std::u16string table;
  std::vector<std::u16string> columns;  // empty: every column in order
  std::vector<Literal> values;
};

using Statement = std::variant<Select, Delete, DropTable, AddColumn, CreateTable, Insert>;

// Parses one statement (a trailing ';' is allowed). Throws SqlSyntax with a description.
Statement parse(std::u16string_view sql);

}  // namespace jet::sql
