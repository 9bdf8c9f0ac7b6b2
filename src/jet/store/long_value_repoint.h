// After long-value pages of a table moved (compaction.h): every reference to them, the
// 12-byte references in the table's rows and the next-row pointers of the chains those
// start, is pointed at the new page. Only the table's own rows are read: its long values
// are its own (a new table gets its own copies), which the integrity check confirms by
// finding no page owned twice.
#pragma once
#include <cstdint>
#include <unordered_map>

namespace jet {

class Database;

// moved: old page -> new page.
void repointLongValues(Database& db, uint32_t tdefPage, const std::unordered_map<uint32_t, uint32_t>& moved);

}  // namespace jet
