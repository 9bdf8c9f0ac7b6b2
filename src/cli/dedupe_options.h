// The options of quorvane-cli dedupe beyond the wizard's run: --dry-run, --report FILE,
// --removed-into TABLE, --match exact|access, --keep first|last and --json. Without them the
// command is the wizard's "Start Creating", statement for statement.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace engine {
struct RunInputs;
class RunView;
}  // namespace engine

namespace cli {

struct DedupeOptions {
  bool dryRun = false;
  std::optional<std::string> report;       // FILE.csv or FILE.json
  std::optional<std::string> removedInto;  // TABLE
  std::string match = "exact";             // exact | access
  std::string keep = "first";              // first | last
  bool json = false;
};

// Runs the dedupe command (or its dry run) with these options on inputs whose table, fields
// and new name have been checked, prints the closing line (a sentence, or one JSON object)
// and returns the exit status: 0 when nothing failed, 1 otherwise (refusals included, which
// come before anything is written).
int runDedupeWithOptions(const DedupeOptions& options, engine::RunInputs& in, const std::vector<std::string>& keys,
                         const std::string& newName, engine::RunView& view);

}  // namespace cli
