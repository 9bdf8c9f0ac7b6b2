// An integrity check of an Access file: page ownership against the global free map,
// table maps against data pages, row counts, row decoding and index order. It only reads;
// each problem becomes one finding, so a damaged file yields a list rather than an error.
#pragma once
#include <string>
#include <vector>

namespace jet {
class Database;
}

namespace jet::check {

enum class FindingKind {
  PageOwnedTwice,   // two owners (tables, indexes, long-value columns, definitions) claim a page
  PageLost,         // a page nobody owns that the global free map does not mark free
  PageOwnedAndFree, // a page that is owned and marked free at once
  TableMap,         // an owned map lists a foreign page, or lacks a data page naming its table
  RowCount,         // the definition's row count differs from the live rows
  BadRow,           // a row (or a page of rows) that cannot be decoded
  Index,            // an index whose entries are not its table's rows in key order
  Structure,        // a definition, map or catalog that cannot be read at all
};

const char* kindName(FindingKind kind);  // "page-owned-twice", ...

struct Finding {
  FindingKind kind;
  std::string text;  // one line, for a person
};

// Checks every table of an open database.
std::vector<Finding> checkDatabase(Database& db);

}  // namespace jet::check
