// Before the run writes anything: whether the file has room for what the run adds to it.
// The run copies the chosen table to a scratch table, may rebuild that copy to number its
// rows, and copies what survives into the new table; none of those pages are given back
// before the run ends, and an Access file cannot grow past 2 GB. A run that would pass the
// limit is refused up front, with the table's size and the limit, instead of failing when
// the file is full after most of its work.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace jet {
class Database;
}

namespace engine {

struct RoomEstimate {
  uint64_t fileBytes = 0;   // the file as it is
  uint64_t tableBytes = 0;  // the chosen table's pages
  uint64_t tableRows = 0;
  bool numbering = false;   // the copy will be numbered afresh
  uint64_t addedBytes = 0;  // what the run adds, at most
};

// The room a run on `table` needs (no value when the table is not there).
std::optional<RoomEstimate> estimateRoom(jet::Database& db, const std::string& table, uint64_t limit);

// The refusal to show when the file would pass `limit` bytes: a numbered report naming the
// table's size and the limit. No value when the run fits.
std::optional<std::string> roomRefusal(const RoomEstimate& estimate, const std::string& table, uint64_t limit);

}  // namespace engine
