// quorvane-cli tables: the tables schema rowset, one JSON object a line.
#include <iostream>

#include "ado/connection.h"
#include "ado/recordset.h"
#include "cli/canon_values.h"
#include "cli/commands.h"

namespace cli {

int runTables(const Args& a) {
  ado::Connection connection;
  connection.open(connectionStringFor(a.file, a.password));
  // The schema rowset of tables; only its TABLE_NAME and TABLE_TYPE fields are read.
  auto rs = connection.openSchema(ado::adSchemaTables);
  while (!rs->eof()) {
    // std::get requires both fields to hold UTF-16 text; any other kind, null included, throws
    // std::bad_variant_access.
    auto name = std::get<std::u16string>(rs->field("TABLE_NAME").value());
    auto type = std::get<std::u16string>(rs->field("TABLE_TYPE").value());
    // Each row becomes one complete JSON object on its own line.
    std::cout << "{\"name\":" << canon::jsonString(std::u16string_view(name))
              << ",\"type\":" << canon::jsonString(std::u16string_view(type)) << "}\n";
    rs->moveNext();
  }
  return 0;
}

}  // namespace cli
