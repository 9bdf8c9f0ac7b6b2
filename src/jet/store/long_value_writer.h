// Writing Memo and OLE values: up to 64 bytes inline in the row; up to a page's worth as one
// row of a long-value (LVAL) page; longer ones as a chain of LVAL rows, each starting with
// the pointer to the next. The LVAL pages belong to the column's own usage maps.
#pragma once
#include <cstdint>
#include <vector>

#include "jet/format/table_def.h"
#include "jet/format/value.h"

namespace jet {

class Database;

// Writes a Memo/OLE value's rows and puts the 12-byte reference (plus inline data) to store
// in the row into `reference` (a buffer a copy of a table reuses for every value).
void writeLongValue(std::vector<uint8_t>& reference, Database& db, uint32_t tdefPage, const format::TableDef& def,
                    const format::ColumnDef& column, const Bytes& data);

// Releases the LVAL rows a stored reference points to (deleting them from their pages).
void releaseLongValue(Database& db, format::ByteSpan reference);

}  // namespace jet
