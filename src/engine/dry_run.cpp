/*
 * Previews a duplicate-removal run on a read-only connection. It settles on an identifier as the
 * run does, then reads the table's comparison fields through a static snapshot, in identifier
 * order or in stored order, and feeds each row to the tally. Finally it hands the still-open walk
 * to the report callback.
 */
#include "engine/dry_run.h"

#include "ado/connection.h"
#include "ado/recordset.h"
#include "ado/type_codes.h"

namespace engine {

namespace {

// The identifier the run would settle on: the last Long Integer field, if its values are
// distinct; otherwise none.
std::string identifierOf(ado::Connection& cn, const std::string& table, RunView& view) {
  ado::Recordset rs;
  rs.open("SELECT * FROM [" + table + "];", cn, ado::adOpenDynamic, ado::adLockReadOnly);
  std::string name;
  size_t index = 0;
  for (size_t i = 0; i < rs.fieldCount(); ++i) {
    if (rs.field(i).type() == ado::adInteger) {
      name = rs.field(i).name();
      index = i;
    }
  }
  // valuesAreDistinct rewinds and reads the whole column. A repeated value, a Null or a closed
  // window clears the name, so the walk falls back to stored order.
  if (!name.empty() && !valuesAreDistinct(rs, index, view)) name.clear();
  return name;
}

}  // namespace

DryRunSummary dryRun(const RunInputs& in, bool descending, DuplicateTally& tally, RunView& view,
                     const std::function<void(ado::Recordset& walk, const std::string& identifier)>& report) {
  DryRunSummary summary;
  ado::Connection cn;
  cn.setMode(ado::adModeRead);
  cn.open(in.connectionString());
  summary.identifier = identifierOf(cn, in.chosenTable, view);

  ado::Recordset walk;
  const bool numbered = summary.identifier.empty();
  std::string sql = "SELECT " + in.keyFieldList;
  if (numbered) {
    sql += " FROM `" + in.chosenTable + "`";
  } else {
    sql += ",`" + summary.identifier + "` FROM `" + in.chosenTable + "` order by " + orderByName(summary.identifier) +
           (descending ? " DESC" : "");
  }
  walk.open(sql, cn, ado::adOpenStatic, ado::adLockReadOnly);
  const long n = walk.recordCount();
  view.setProgressMaximum(n);
  for (long j = 0; j < n; ++j) {
    view.setProgressValue(j + 1);
    if ((j & 1023) == 0) view.yield();
    if (numbered) {
      // The counter numbers rows in stored order; walking down visits the last number first.
      const long position = descending ? n - j : j + 1;
      walk.setAbsolutePosition(position);
      tally.addRow(walk, position, position);
    } else {
      walk.setAbsolutePosition(j + 1);
      tally.addRow(walk);
    }
  }
  view.setProgressValue(0);
  summary.rowsRead = tally.rows();
  summary.duplicates = tally.duplicates();
  // The walk is left on its last row; forEachGroup repositions it to read the groups back.
  if (report) report(walk, summary.identifier);
  return summary;
}

}  // namespace engine
