// Giving back the free pages at the end of the file. After a checkpoint, the run of pages at
// the end that the global free map marks free and that hold nothing live (free_map.h) is
// cut off. A bitmap page of a reference free map whose whole range then lies past the end
// goes too, so that it does not pin the end: its pointer on page 1 is cleared first, in a
// checkpoint of its own (a range past the end needs no bitmap page; one is appended again
// when the file grows into it).
//
// Crash safety: the cut follows a completed checkpoint and removes only pages the durable
// file marks free, so a file cut or not, or cut part way, is consistent. A failure to cut
// is no failure of what was written: the file then keeps its free tail.
#pragma once
#include <cstdint>

namespace jet {

class Database;

// Returns the number of pages cut. With anyFreePage, every page the free map marks free
// counts as free (compaction.h says when that is right).
uint32_t trimFreeTail(Database& db, bool anyFreePage = false);

// Before a checkpoint: the free pages at the end that were added since the last one (a
// scratch table dropped before it ever reached the disk) are forgotten instead of written,
// synced and cut afterwards. They are past the durable end, so nothing durable refers to
// them. Bitmap pages of the global map whose whole range goes go too, their pointers on
// page 1 cleared in memory. Returns the number of pages forgotten; when the file cannot be
// cut, none (the checkpoint then writes them and the cut after it takes them off).
uint32_t forgetUnwrittenFreeTail(Database& db);

}  // namespace jet
