// --match access: texts compared as Access's own queries compare them, through the sort
// order of their column. Two texts are equal when their keys in that order (the keys the
// index writer stores) are equal, so letter case, and whatever else the order does not tell
// apart, does not separate them. Null stays equal to the empty text.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ado/variant.h"
#include "jet/format/text_key.h"

namespace jet {
class Database;
}

namespace engine {

// How one comparison field is matched: by its sort key (a Text or Memo column) or as it is.
struct FieldMatch {
  std::optional<jet::format::SortOrder> order;  // nothing: not text, compared as today
  uint16_t codePage = 1252;                      // Jet3: the code page its text is stored in
};

// The matches of `fields` of `table`, from the table's column definitions. Raises ado::Error
// when a text column's sort order is one whose keys this engine does not have.
std::vector<FieldMatch> accessFieldMatches(jet::Database& db, const std::string& table,
                                           const std::vector<std::string>& fields);

// The value's stand-in in a row key: for a text (or Null, as the empty text) of a text
// column, its sort key, one UTF-16 unit per key byte; any other value unchanged. A text is
// keyed 255 code units at a time, so texts that differ past the 255th unit (which an index
// key leaves out) stay different.
ado::Variant accessMatchValue(const ado::Variant& value, const FieldMatch& match);

}  // namespace engine
