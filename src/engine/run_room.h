// Before the run writes anything: whether the file has room for what the run adds to it.
// The run copies the chosen table to a scratch table, may rebuild that copy to number its
// rows, and copies what survives into the new table; none of those pages are given back
// before the run ends, and an Access file cannot grow past 2 GB. A run that would pass the
// limit is refused up front, with the table's size and the limit, instead of failing when
// the file is full after most of its work.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ado {
class Connection;
}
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

// Room for the new table below the scratch copy (jet::Database::setAside), from before the
// copy until the new table is written: dropping the scratch table then frees the end of the
// file, which is cut, and the new table's pages need not move down into the space it leaves.
// The new table holds at most the chosen table's rows, so about as many pages; what it
// needs beyond goes at the end and moves down as before. Only a layout: when the room cannot
// be set aside, the run goes on without it. Released by release() or the destructor.
class RoomForNewTable {
 public:
  RoomForNewTable() = default;
  RoomForNewTable(const RoomForNewTable&) = delete;
  RoomForNewTable& operator=(const RoomForNewTable&) = delete;
  ~RoomForNewTable() { release(); }
  void setAside(ado::Connection* cn, const std::string& table);
  void release();

 private:
  std::shared_ptr<jet::Database> db_;
};

}  // namespace engine
