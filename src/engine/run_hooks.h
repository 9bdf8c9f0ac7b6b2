// What quorvane-cli dedupe's options add to the duplicate-removal run. A run whose hooks are
// all empty is the wizard's, statement for statement.
//
// Hooks are called at fixed points of the run, under its error trap: statements they send
// go through `execute` on the run's connection and are labelled with labels of their own
// (between the run's), so a failure is reported and the run goes on as with any statement.
#pragma once
#include <functional>
#include <string>

#include "ado/variant.h"

namespace ado {
class Connection;
class Recordset;
}
namespace shell {
class Trap;
}

namespace engine {

// Where a hook is called from: the run's trap and connection, and the names it works with.
struct HookContext {
  shell::Trap& trap;
  ado::Connection* connection;  // nothing when the run could not make one
  std::function<long(const std::string&)> execute;
  const std::string& scratch;     // the scratch table
  const std::string& identifier;  // the column the walk is ordered by
};

struct RunHooks {
  // The walk goes from the highest identifier down, so the last row of a group survives.
  bool walkDescending = false;
  // The value comparison field `field` (by position) adds to the row key, instead of its own.
  std::function<ado::Variant(size_t field, const ado::Variant& value)> keyValue;
  // Once the identifier is settled, before the walk opens.
  std::function<void(HookContext&)> beforeWalk;
  // For each row of the walk once it is judged; `walk` is on that row.
  std::function<void(HookContext&, ado::Recordset& walk, bool duplicate)> onRow;
  // After the last row, the walk still open.
  std::function<void(HookContext&, ado::Recordset& walk)> afterWalk;
  // After the new table is written and the scratch table dropped.
  std::function<void(HookContext&)> afterCopy;
};

}  // namespace engine
