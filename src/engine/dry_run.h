// --dry-run: what the duplicate-removal run would do, found without writing anything (the
// file stays byte for byte as it was; no journal or lock file is made). The chosen table is
// read as the run reads its scratch copy of it: ordered by the same identifier (the last
// Long Integer field whose values are distinct) or, when it has none, numbered in the order
// its rows are stored, as the counter the run adds numbers them.
#pragma once
#include <string>

#include "engine/duplicate_removal.h"
#include "engine/duplicate_tally.h"

namespace engine {

struct DryRunSummary {
  long rowsRead = 0;
  long duplicates = 0;
  std::string identifier;  // the field the run would order by; empty: its own counter
};

// Walks the chosen table of `in` (its connection string, table and comparison fields) into
// `tally`, in identifier order or, with `descending`, from the highest identifier down; then
// hands `report` (optional) the walk, still open, to read the groups back from. Raises
// ado::Error when the table cannot be read.
DryRunSummary dryRun(const RunInputs& in, bool descending, DuplicateTally& tally, RunView& view,
                     const std::function<void(ado::Recordset& walk, const std::string& identifier)>& report);

}  // namespace engine
