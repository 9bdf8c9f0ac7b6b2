/*
 * Chains the --removed-into steps onto whatever hooks the run already has, so earlier hooks still
 * run first. Before the walk, a leftover copy is dropped and the scratch table is copied. For each
 * kept row, that row is deleted from the copy. After the new table, the copy's rows go into TABLE
 * and the copy is dropped.
 */
#include "engine/removed_rows.h"

#include <type_traits>

#include "ado/connection.h"
#include "ado/recordset.h"
#include "jet/format/text.h"
#include "jet/store/catalog.h"
#include "jet/store/database.h"
#include "shell/trap.h"

namespace engine {

namespace {

// Runs `first` (if any), then `then`.
template <typename... A>
std::function<void(A...)> chain(std::function<void(A...)> first, std::type_identity_t<std::function<void(A...)>> then) {
  // With no earlier hook, the new one is returned as it is, with no wrapper around it.
  if (!first) return then;
  return [first = std::move(first), then = std::move(then)](A... a) {
    first(a...);
    then(a...);
  };
}

}  // namespace

void addRemovedRowsSteps(RunHooks& hooks, const std::string& table, const std::string& allFieldList) {
  const std::string copy = kRemovedScratchTable;
  hooks.beforeWalk = chain(hooks.beforeWalk, [copy](HookContext& h) {
    // A copy left by a run that was cut off goes first, as the scratch table does.
    if (h.trap.test(147, [&] {
          // Without a connection this is false, so no drop is sent.
          return h.connection && h.connection->database()->catalog().findTable(jet::format::fromUtf8(copy));
        }))
      h.trap.step(147, [&] { h.execute("DROP TABLE [" + copy + "]"); });
    h.trap.step(147, [&] { h.execute("SELECT * INTO [" + copy + "] FROM [" + h.scratch + "]"); });
  });
  hooks.onRow = chain(
      hooks.onRow, [copy](HookContext& h, ado::Recordset& walk, bool duplicate) {
        // A duplicate stays in the copy; those rows are what later go into TABLE.
        if (duplicate) return;
        h.trap.step(185, [&] {
          // The walk's last field is read as the row's identifier and put into the statement as
          // text.
          std::string id = jet::format::toUtf8(ado::toText(walk.field(walk.fieldCount() - 1).value()));
          h.execute("delete from `" + copy + "` where `" + h.identifier + "`=" + id);
        });
      });
  hooks.afterCopy = chain(hooks.afterCopy, [copy, table, allFieldList](HookContext& h) {
    h.trap.step(199, [&] { h.execute("SELECT " + allFieldList + " INTO [" + table + "] FROM [" + copy + "]"); });
    h.trap.step(201, [&] { h.execute("DROP TABLE [" + copy + "]"); });
  });
}

}  // namespace engine
