// Dropping a table: every page of its definition, data, long values, indexes and maps goes
// back to the free map, and its catalog and permission rows are removed. A table that a
// relationship names is refused, as Jet refuses it.
#pragma once
#include <string>

namespace jet {

class Database;

void dropTable(Database& db, std::u16string_view name);

// After a drop has reached the disk: the pages of the tables this process created (a
// make-table copy is written after the table it copies) move down into what the drop
// freed, in a write statement and checkpoint of their own, so the checkpoint's trim can cut
// the free end of the file. The pages they move to are free on disk by then, so they need no
// journal images. Tables of the file as it was opened do not move: an open reader may hold
// their row locations. A failure here changes nothing and is not reported: the drop stands.
void fillDroppedSpace(Database& db);

}  // namespace jet
