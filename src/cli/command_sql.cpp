// quorvane-cli sql FILE "STATEMENT" ["STATEMENT" ...]: executes statements in order on one
// connection. A final SELECT prints its rows as JSON (values in the canonical form); any
// other statement prints the count of rows it affected.
#include <iostream>

#include "ado/connection.h"
#include "ado/recordset.h"
#include "cli/canon_values.h"
#include "cli/commands.h"
#include "jet/format/text.h"
#include "jet/sql/executor.h"
#include "jet/sql/statement.h"
#include "jet/store/database.h"

namespace cli {

int runSql(const Args& a) {
  ado::Connection connection;
  connection.setMode(ado::adModeReadWrite);
  connection.open(connectionStringFor(a.file, a.password));
  // Several statements run in order on one connection; only the last may be a SELECT.
  for (size_t i = 0; i + 1 < a.extra.size(); ++i) connection.execute(a.extra[i]);
  const std::string& text = a.extra.back();
  auto statement = ado::translateErrors([&] { return jet::sql::parse(jet::format::fromUtf8(text)); });
  auto* select = std::get_if<jet::sql::Select>(&statement);
  if (!select || select->into) {
    long n = connection.execute(text);
    std::cout << n << " row(s) affected\n";
    return 0;
  }
  ado::Recordset rs;
  rs.open(text, connection, ado::adOpenStatic, ado::adLockReadOnly);
  auto db = connection.database();
  std::cout << "{\"columns\":[";
  for (size_t i = 0; i < rs.fieldCount(); ++i)
    std::cout << (i ? "," : "") << canon::jsonString(std::string_view(rs.field(i).name()));
  std::cout << "],\"rows\":[\n";
  bool first = true;
  while (!rs.eof()) {
    std::cout << (first ? "" : ",\n") << "[";
    first = false;
    for (size_t i = 0; i < rs.fieldCount(); ++i) {
      auto v = rs.field(i).value();
      jet::ColumnType type = jet::ColumnType::Text;
      // The value's own kind decides its rendering; columns of complex type show their id.
      struct Kind {
        jet::ColumnType operator()(std::monostate) const { return jet::ColumnType::Text; }
        jet::ColumnType operator()(bool) const { return jet::ColumnType::Boolean; }
        jet::ColumnType operator()(uint8_t) const { return jet::ColumnType::Byte; }
        jet::ColumnType operator()(int16_t) const { return jet::ColumnType::Integer; }
        jet::ColumnType operator()(int32_t) const { return jet::ColumnType::Long; }
        jet::ColumnType operator()(int64_t) const { return jet::ColumnType::BigInt; }
        jet::ColumnType operator()(jet::Currency) const { return jet::ColumnType::Currency; }
        jet::ColumnType operator()(float) const { return jet::ColumnType::Single; }
        jet::ColumnType operator()(double) const { return jet::ColumnType::Double; }
        jet::ColumnType operator()(jet::DateTime) const { return jet::ColumnType::DateTime; }
        jet::ColumnType operator()(const std::u16string&) const { return jet::ColumnType::Text; }
        jet::ColumnType operator()(const jet::Bytes&) const { return jet::ColumnType::Ole; }
        jet::ColumnType operator()(const jet::Guid&) const { return jet::ColumnType::Guid; }
        jet::ColumnType operator()(const jet::Decimal&) const { return jet::ColumnType::Numeric; }
        jet::ColumnType operator()(const jet::DateTimeExt&) const { return jet::ColumnType::DateTimeExt; }
        jet::ColumnType operator()(jet::ComplexId) const { return jet::ColumnType::Long; }
      };
      type = std::visit(Kind{}, v);
      if (auto c = std::get_if<jet::ComplexId>(&v)) v = c->id;
      std::cout << (i ? "," : "") << canon::renderScalar(type, v, false);
    }
    std::cout << "]";
    rs.moveNext();
  }
  std::cout << "\n]}\n";
  return 0;
}

}  // namespace cli
