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

// values[i] belongs to def.columns[i]. Memo/OLE values longer than the inline limit are
// written to long-value pages of the table `tdefPage` first.
std::vector<uint8_t> buildRow(Database& db, uint32_t tdefPage, const format::TableDef& def,
                              const std::vector<Value>& values);

}  // namespace jet
