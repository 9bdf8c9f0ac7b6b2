// --removed-into TABLE: the run also writes the rows it removes, with all the chosen table's
// fields, into TABLE, so that the new table and TABLE together hold the chosen table's rows.
// Before the walk the numbered scratch table is copied into a second scratch table; the walk
// deletes from that copy every row it keeps (as it deletes from the scratch table every row
// it removes); after the new table, the copy's rows go into TABLE and the copy is dropped.
#pragma once
#include <string>

#include "engine/run_hooks.h"

namespace engine {

inline constexpr const char* kRemovedScratchTable = "TEMP_REMOVED_CREATED_BY_MORVANTH";

// Adds those steps to `hooks` (after any it has). `allFieldList` is the run's: [A], [B], ...
void addRemovedRowsSteps(RunHooks& hooks, const std::string& table, const std::string& allFieldList);

}  // namespace engine
