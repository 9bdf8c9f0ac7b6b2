// The duplicate-removal run behind "Start Creating": in the chosen table's database, copy
// the table to a scratch table, give the copy a row identifier if it has none it can trust,
// walk it in identifier order deleting every row whose key was seen before, copy what is
// left into the new table with the chosen table's fields, drop the scratch table and show
// the new table. The chosen table is only read.
//
// Every statement runs under the handler's error trap (Form4.PushButton4_Click): a failure
// is reported with its line label and the run goes on with the next statement, so a run
// always ends with "Done.". A run started while another is yielding does nothing. A run
// whose window is closed stops at its next yield: every statement is atomic, so the file
// stays whole; a scratch table left behind is dropped by the next run.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/run_hooks.h"
#include "engine/run_view.h"
#include "jet/store/table_room.h"

namespace engine {

inline constexpr const char* kScratchTable = "TEMP_TABLE_CREATED_BY_MORVANTH";
inline constexpr const char* kScratchColumn = "TEMP_COLUMN_CREATED_BY_MORVANTH";

struct RunInputs {
  std::function<std::string()> connectionString;  // built afresh when the run opens
  std::string chosenTable;                        // bare name
  std::string keyFieldList;                       // `A`, `B`
  std::string allFieldList;                       // [A], [B], [C]: every field, table order
  std::function<std::string()> newName;           // read afresh by each statement using it
  std::function<std::vector<std::string>()> listedTables;  // the table page's list
  std::function<void(const std::string&)> onCall;  // optional: each statement sent and cursor setting made
  RunHooks hooks;                                  // optional: the command line's options
  // The size the file may not pass: the format's 2 GB (tests lower it). A run that would
  // need more is refused before it writes anything (run_room.h).
  uint64_t fileSizeLimit = jet::kLargestFile;
};

struct RunSummary {
  bool ran = false;         // false: refused before any statement (names, room), or already running
  bool closed = false;      // the window was closed: the run stopped at a yield
  int failures = 0;         // error reports shown
  long rowsRead = 0;        // rows walked
  long duplicatesRemoved = 0;
  long rowsWritten = -1;    // rows of the new table as shown, -1 when it could not be read
  std::string identifier;   // the column the walk was ordered by
};

RunSummary runDuplicateRemoval(const RunInputs& inputs, RunView& view);

// True when the recordset's column holds no Null and no value twice: only then can its
// values name single rows. Reads that one column of every row.
bool valuesAreDistinct(ado::Recordset& rs, size_t column, RunView& view);

// Whether no value stands twice in `values` (which it sorts).
bool noValueTwice(std::vector<int32_t>& values);

// The name as the ORDER BY clause may carry it: bare when it is a plain name, back-quoted
// when it holds anything else or is a reserved word.
std::string orderByName(const std::string& identifier);

}  // namespace engine
