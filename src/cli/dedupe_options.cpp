/*
 * Carries out a dedupe run with the options beyond the wizard's: a --removed-into target,
 * Access-style key matching, a report file, a dry run and keeping the last row. Each refusal (a
 * --removed-into name that cannot be used, a report file that cannot be opened) returns 1 before
 * the run starts. A dry run goes through engine::dryRun; a real run sets hooks on in.hooks and
 * calls engine::runDuplicateRemoval. One DuplicateTally and the optional ReportFile serve both
 * paths, the report is finished afterwards, and a run that started ends with one closing line,
 * plain or JSON.
 */
#include "cli/dedupe_options.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>

#include "ado/connection.h"
#include "ado/error.h"
#include "cli/canon_values.h"
#include "cli/dedupe_report.h"
#include "db/values.h"
#include "engine/access_match.h"
#include "engine/dry_run.h"
#include "engine/duplicate_tally.h"
#include "engine/removed_rows.h"
#include "jet/format/text.h"
#include "jet/store/catalog.h"
#include "jet/store/database.h"
#include "shell/trap.h"

namespace cli {

namespace {

// Why --removed-into TABLE cannot be: it exists, or is a table the run reads or writes.
std::optional<std::string> refusalOfRemovedInto(const std::string& table, const engine::RunInputs& in,
                                                const std::string& newName) {
  // The name is checked against the run's own tables in order (the two scratch tables, the chosen
  // table, the new table) and only then against the database catalog.
  auto name = jet::format::fromUtf8(table);
  if (name.empty()) return "--removed-into needs a table name";
  for (const char* scratch : {engine::kScratchTable, engine::kRemovedScratchTable}) {
    if (db::SameTableName(name, jet::format::fromUtf8(scratch))) return "\"" + table + "\" is a scratch table of the run";
  }
  if (db::SameTableName(name, jet::format::fromUtf8(in.chosenTable)))
    return "\"" + table + "\" is the table whose duplicates are being removed";
  if (db::SameTableName(name, jet::format::fromUtf8(newName))) return "\"" + table + "\" is the new table";
  // A connection of its own, opened only once every name check above has passed.
  ado::Connection cn;
  cn.open(in.connectionString());
  if (cn.database()->catalog().findTable(name)) return "the database already has a table named \"" + table + "\"";
  return std::nullopt;
}

std::string number(long n) { return std::to_string(n); }

struct Outcome {
  long rowsRead = 0;
  long duplicates = 0;
  // -1 prints as "unknown" in the plain line and as null in JSON; a dry run never sets it.
  long rowsWritten = -1;  // -1: not known (or a dry run)
  bool ok = true;
};

void printClosingLine(const DedupeOptions& o, const engine::RunInputs& in, const std::vector<std::string>& keys,
                      const std::string& newName, const Outcome& r, double seconds) {
  char secondsText[32];
  // Two decimals, so 3.14159 seconds prints as 3.14.
  std::snprintf(secondsText, sizeof secondsText, "%.2f", seconds);
  if (!o.json) {
    if (o.dryRun) {
      // Rows kept is derived, not counted: 1000 rows read with 40 duplicates shows 960 kept.
      std::cout << "rows read " << r.rowsRead << ", duplicates " << r.duplicates << ", rows kept "
                << r.rowsRead - r.duplicates << " (dry run: nothing written), " << secondsText << " seconds\n";
    } else {
      std::cout << "rows read " << r.rowsRead << ", duplicates removed " << r.duplicates << ", rows written "
                << (r.rowsWritten < 0 ? std::string("unknown") : number(r.rowsWritten)) << ", " << secondsText
                << " seconds\n";
    }
    return;
  }
  auto text = [](const std::string& s) { return canon::jsonString(std::string_view(s)); };
  // An absent option is written as JSON null rather than as an empty string.
  auto optional = [&](const std::optional<std::string>& s) { return s ? text(*s) : std::string("null"); };
  std::cout << "{\"rows_read\":" << r.rowsRead << ",\"duplicates_removed\":" << r.duplicates
            << ",\"rows_kept\":" << r.rowsRead - r.duplicates
            << ",\"rows_written\":" << (r.rowsWritten < 0 ? std::string("null") : number(r.rowsWritten))
            << ",\"seconds\":" << secondsText << ",\"ok\":" << (r.ok ? "true" : "false") << ",\"options\":{\"table\":"
            << text(in.chosenTable) << ",\"key\":[";
  for (size_t i = 0; i < keys.size(); ++i) std::cout << (i ? "," : "") << text(keys[i]);
  std::cout << "],\"into\":" << text(newName) << ",\"dry_run\":" << (o.dryRun ? "true" : "false")
            << ",\"report\":" << optional(o.report) << ",\"removed_into\":" << optional(o.removedInto)
            << ",\"match\":" << text(o.match) << ",\"keep\":" << text(o.keep) << "}}\n";
}

}  // namespace

int runDedupeWithOptions(const DedupeOptions& o, engine::RunInputs& in, const std::vector<std::string>& keys,
                         const std::string& newName, engine::RunView& view) {
  // Everything that can be refused is refused before anything is written.
  if (o.removedInto) {
    if (auto refusal = refusalOfRemovedInto(*o.removedInto, in, newName)) {
      std::cerr << "quorvane-cli: --removed-into: " << *refusal << "\n";
      return 1;
    }
  }
  engine::DuplicateTally::KeyValue keyValue;
  // Only "access" sets keyValue; for any other --match value it stays empty and goes to the tally
  // and the hooks as it is.
  if (o.match == "access") {
    ado::Connection cn;
    cn.open(in.connectionString());
    auto matches = engine::accessFieldMatches(*cn.database(), in.chosenTable, keys);
    // matches is captured by copy, so the function outlives cn; matches.at throws
    // std::out_of_range for a field index that has no entry.
    keyValue = [matches](size_t field, const ado::Variant& v) { return engine::accessMatchValue(v, matches.at(field)); };
  }
  std::unique_ptr<ReportFile> report;
  if (o.report) {
    try {
      // Opened before the run, so a report path that cannot be created refuses the whole command
      // before anything is written.
      report = std::make_unique<ReportFile>(*o.report, ReportFile::Header{in.chosenTable, keys, o.match, o.keep, o.dryRun});
    } catch (const std::exception& e) {
      std::cerr << "quorvane-cli: " << e.what() << "\n";
      return 1;
    }
  }
  engine::DuplicateTally tally(keys.size(), keyValue);
  auto writeReport = [&](ado::Recordset& walk, const std::string& identifier) {
    report->begin(identifier);
    tally.forEachGroup(walk, [&](const std::vector<ado::Variant>& key, int64_t kept, std::span<const int64_t> removed) {
      report->group(key, kept, removed);
    });
  };

  // --keep last makes the walk descending; any other value leaves it ascending.
  const bool descending = o.keep == "last";
  Outcome outcome;
  auto start = std::chrono::steady_clock::now();
  if (o.dryRun) {
    // writeReport dereferences report, so it is passed only when a report exists; otherwise an
    // empty function goes in.
    auto s = engine::dryRun(in, descending, tally, view, report ? std::function(writeReport) : nullptr);
    outcome.rowsRead = s.rowsRead;
    outcome.duplicates = s.duplicates;
  } else {
    engine::RunHooks& hooks = in.hooks;
    hooks.walkDescending = descending;
    hooks.keyValue = keyValue;
    if (report) {
      // With a report, every walked row also goes into the tally, and after the walk the groups
      // are written inside the run's trap step.
      hooks.onRow = [&](engine::HookContext&, ado::Recordset& walk, bool) { tally.addRow(walk); };
      hooks.afterWalk = [&](engine::HookContext& h, ado::Recordset& walk) {
        h.trap.step(191, [&] { writeReport(walk, h.identifier); });
      };
    }
    if (o.removedInto) engine::addRemovedRowsSteps(hooks, *o.removedInto, in.allFieldList);
    engine::RunSummary s = engine::runDuplicateRemoval(in, view);
    outcome.rowsRead = s.rowsRead;
    outcome.duplicates = s.duplicatesRemoved;
    outcome.rowsWritten = s.rowsWritten;
    // ok needs both a run that actually happened and no failures in it.
    outcome.ok = s.ran && s.failures == 0;
  }
  if (report) {
    try {
      // A report that cannot be finished turns the status to 1, but the closing line is still
      // printed.
      report->finish();
    } catch (const std::exception& e) {
      std::cerr << "quorvane-cli: " << e.what() << "\n";
      outcome.ok = false;
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printClosingLine(o, in, keys, newName, outcome, seconds);
  return outcome.ok ? 0 : 1;
}

}  // namespace cli
