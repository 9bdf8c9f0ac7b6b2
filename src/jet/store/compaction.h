// Moving pages down into free pages, so that the free pages gather at the end of the file,
// where the checkpoint that follows cuts them off (free_tail.h).
//
// What moves: the data pages of a table that has no index and no overflow row. Such a page
// is named only by the table's owned map and its free-space map (an index entry, or another
// row's overflow pointer, would name it by number), so a move is a copy of the page and two
// map edits. Everything else stays where it is: table definitions (a table's definition
// page is its MSysObjects.Id, which other system tables, the navigation pane's included,
// refer to), map holders, index pages, long-value pages, the free map's bitmap pages, the
// pages of tables with indexes, and pages no map lists (whatever still refers to them, it is
// nothing the engine understands).
//
// A page goes to the lowest free page below it that holds nothing live (free_map.h), or,
// with anyFreePage, to any page the free map marks free: right only when the integrity
// check found no page that is both owned and marked free.
#pragma once
#include <cstdint>
#include <set>

namespace jet {

class Database;

struct CompactionOptions {
  bool anyFreePage = false;
  // Only the tables whose definitions start on these pages (empty: every table).
  const std::set<uint32_t>* onlyTables = nullptr;
};

// Moves what it can inside the caller's write statement; returns the count of pages moved.
uint32_t movePagesDown(Database& db, const CompactionOptions& options);

}  // namespace jet
