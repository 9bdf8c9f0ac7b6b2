// A reader that walks a table by row location (page, row), such as a recordset that is not
// a snapshot, pins the table while it is open: compaction (compaction.h) moves no page of a
// pinned table, so the locations it holds stay right.
#pragma once
#include <cstdint>
#include <memory>

namespace jet {

class Database;

class TablePin {
 public:
  TablePin(std::shared_ptr<Database> db, uint32_t tdefPage);
  ~TablePin();
  TablePin(const TablePin&) = delete;
  TablePin& operator=(const TablePin&) = delete;

 private:
  std::shared_ptr<Database> db_;
  uint32_t tdefPage_;
};

}  // namespace jet
