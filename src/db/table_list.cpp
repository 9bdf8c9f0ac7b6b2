/*
 * Fills a list box with table names, each statement running under a shell::Trap step with its own
 * label, so a failure is reported and the next step still runs. Steps share the names collection,
 * which can be absent after a failed step.
 */
#include "db/table_list.h"

#include <memory>
#include <optional>
#include <vector>

#include "ado/error.h"
#include "db/table_names.h"
#include "shell/trap.h"

namespace db {

namespace {
using Collection = std::vector<std::string>;

// An absent collection raises error 91, which the trap reports in place of the step.
Collection& require(const std::unique_ptr<Collection>& names) {
  if (!names) throw ado::Error(91, "Object variable or With block variable not set");
  return *names;
}
}  // namespace

void AddTablesToAccessListbox(ListBox& list, const std::string& databasePath, const std::string& connectionString,
                              shell::Messages& messages, const std::function<void()>& yield) {
  shell::Trap trap(messages, "Access.AddTablesToAccessListbox");
  std::unique_ptr<Collection> names;
  trap.step(100, [&] { names = std::make_unique<Collection>(); });
  trap.step(102, [&] {
    auto listed = GetTableNames(databasePath, connectionString, messages);
    names = listed ? std::make_unique<Collection>(std::move(*listed)) : nullptr;
  });
  // When the listing gave nothing, it returns before the list is cleared, so the old items stay.
  if (trap.test(104, [&] { return !names; })) {
    trap.step(106, [&] { names.reset(); });
    return;
  }
  trap.step(108, [&] { list.clear(); });
  // If this step fails, count holds nothing and value_or(0) skips the loop.
  auto count = trap.value(110, [&] { return require(names).size(); });
  for (size_t i = 0; i < count.value_or(0); ++i) {
    trap.step(112, [&] {
      if (yield) yield();
    });
    trap.step(114, [&] { list.add(require(names).at(i)); });
  }
  trap.step(118, [&] { names.reset(); });
  // Selects only when the list is not empty; select(0) on an empty list would raise 380.
  if (trap.test(120, [&] { return list.count() >= 1; })) trap.step(120, [&] { list.select(0); });
}

}  // namespace db
