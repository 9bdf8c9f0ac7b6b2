// Reading Memo and OLE values: inline in the row, one row of an LVAL page, or a chain of
// LVAL rows each starting with the pointer to the next.
#pragma once
#include "jet/format/value.h"
#include "jet/format/value_codec.h"

namespace jet {

class Database;

Bytes readLongValue(Database& db, const format::LongValueRef& ref);
// The same into `out` (its buffer reused: a copy reads one value per row).
void readLongValueInto(Database& db, const format::LongValueRef& ref, Bytes& out);

}  // namespace jet
