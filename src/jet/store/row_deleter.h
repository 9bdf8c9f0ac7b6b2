// Deleting rows: the slot is flagged deleted and the row's bytes squeezed out of its page
// (as Access does), its Memo/OLE values released, its index entries removed and the
// table's row count lowered. An overflow row's moved bytes are removed too.
#pragma once
#include <cstdint>

#include "jet/store/table_reader.h"

namespace jet {

class Database;

void deleteRow(Database& db, uint32_t tdefPage, RowLocation at);

}  // namespace jet
