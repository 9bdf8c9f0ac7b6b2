// Moving pages down into free pages, so that the free pages gather at the end of the file,
// where the checkpoint that follows cuts them off (free_tail.h).
//
// What moves: the pages of a table that has no index and no overflow row. Its data pages
// are named only by the table's owned map and its free-space map (an index entry, or
// another row's overflow pointer, would name one by number); its long-value pages only by
// one column's maps, the references in the table's rows and the next-row pointers of the
// chains those start (so they stay when a column is calculated, whose Memo values wrap
// their reference, or when a page is in two maps); the bitmap pages of its reference maps
// only by the map record. A move copies the page, edits those maps and repoints those
// references. Everything else stays where it is: table definitions (a table's definition
// page is its MSysObjects.Id, which other system tables, the navigation pane's included,
// refer to), map holders, index pages, the free map's bitmap pages, the pages of tables with
// indexes, the pages of tables an open reader walks by row location (table_pin.h), and
// pages no map lists (whatever still refers to them, it is nothing the engine
// understands). The global free map's bitmap pages move too (page 1 alone names them).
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
