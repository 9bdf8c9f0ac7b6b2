/*
 * Lists user table names by opening an ado::Connection and walking its tables schema rowset. A
 * missing file and any failure while opening, reading or closing both give no result; only a
 * failure shows a message.
 */
#include "db/table_names.h"

#include <exception>

#include "ado/connection.h"
#include "ado/recordset.h"
#include "db/values.h"
#include "jet/format/text.h"
#include "shell/error_report.h"

namespace db {

std::optional<std::vector<std::string>> GetTableNames(const std::string& databasePath,
                                                      const std::string& connectionString,
                                                      shell::Messages& messages) {
  try {
    // A missing file returns no result with no message.
    if (!FileExists(databasePath)) return std::nullopt;
    ado::Connection connection;  // Mode stays at its default: the listing only reads
    connection.open(connectionString);
    auto rowset = connection.openSchema(ado::adSchemaTables);
    std::vector<std::string> names;
    while (!rowset->eof()) {
      // Only rows whose TABLE_TYPE is exactly "TABLE" are kept; rows of any other type are
      // skipped.
      if (ado::toText(rowset->field("TABLE_TYPE").value()) == u"TABLE")
        names.push_back(jet::format::toUtf8(ado::toText(rowset->field("TABLE_NAME").value())));
      rowset->moveNext();
    }
    rowset->close();
    connection.close();
    return names;
  } catch (...) {
    // The short form, shown once; the listing does not resume.
    messages.show(shell::shortReport(shell::failureOf(std::current_exception())), shell::kPlain, "");
    // Names read before the failure are dropped.
    return std::nullopt;
  }
}

}  // namespace db
