// AddTablesToAccessListbox: fills a list box with the user tables of a database, as the
// database page's Next does for the table page's list. Runs under its own error trap
// ("Access.AddTablesToAccessListbox"): a failing statement is reported with its label and
// skipped, so it never raises. When the listing yields no result (no such file, or a
// database that cannot be read, reported by GetTableNames itself), the list is left as it
// was; otherwise it is cleared, filled in listing order, and its first item selected.
#pragma once
#include <functional>
#include <string>

#include "db/list_box.h"
#include "shell/messages.h"

namespace db {

// `connectionString` is the page's connection string at the moment of the call; `yield`
// lets the event loop run once per name added.
void AddTablesToAccessListbox(ListBox& list, const std::string& databasePath, const std::string& connectionString,
                              shell::Messages& messages, const std::function<void()>& yield);

}  // namespace db
