// How much of its file a table takes, for foreseeing what copying it will add: the pages
// its usage maps name (its data pages, and its Memo/OLE pages where the table keeps them
// in maps of their own), and its rows. A copy made by a make-table query or a numbering
// rebuild writes about as many pages again.
#pragma once
#include <cstdint>

namespace jet {

class Database;

// The largest file the format allows: page numbers and the free-page map stop at 2 GB.
inline constexpr uint64_t kLargestFile = uint64_t{1} << 31;

struct TableRoom {
  uint64_t rows = 0;
  uint64_t dataPages = 0;
  uint64_t longValuePages = 0;
};

TableRoom measureTable(Database& db, uint32_t tdefPage);

}  // namespace jet
