// Turning a row of values into the bytes of a stored row (Jet4/ACE layout), Memo and OLE
// values included: short ones inline, longer ones on long-value pages of the column's own
// maps, written here.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "jet/format/table_def.h"
#include "jet/format/value.h"

namespace jet {

class Database;

// The stored bytes of a fixed or variable value of a column (not Memo/OLE, not Yes/No).
// InvalidArgument when the value does not fit the column.
std::vector<uint8_t> encodeColumnValue(const format::ColumnDef& column, const Value& value);

// values[i] belongs to def.columns[i]. Memo/OLE values longer than the inline limit are
// written to long-value pages of the table `tdefPage` first.
std::vector<uint8_t> buildRow(Database& db, uint32_t tdefPage, const format::TableDef& def,
                              const std::vector<Value>& values);

// The row bytes for already-encoded cells: nullopt = NULL; Yes/No cells carry one byte 0/1.
std::vector<uint8_t> packRow(const format::TableDef& def, const std::vector<std::optional<std::vector<uint8_t>>>& cells);

}  // namespace jet
