// quorvane-cli dump: the canonical JSON dump of the user tables.
#include <iostream>

#include "cli/canon_dump.h"
#include "cli/commands.h"
#include "jet/format/text.h"
#include "jet/store/database.h"

namespace cli {

int runDump(const Args& a) {
  jet::Database::Options o;
  o.password = jet::format::fromUtf8(a.password);
  // No jet::Error is caught here, so a file that cannot be opened leaves runDump by exception
  // rather than by a return status.
  auto db = jet::Database::open(a.file, o);
  canon::DumpOptions d;
  d.compat = a.compat;
  d.sortRows = a.sort;
  d.system = a.system;
  if (a.table) d.table = jet::format::fromUtf8(*a.table);
  auto result = canon::writeDump(*db, std::cout, d);
  for (const auto& p : result.problems) std::cerr << "quorvane-cli: " << p << "\n";
  // When the dump is incomplete the status is 2 ("partly done"), and each problem has already gone
  // to standard error.
  return result.complete ? 0 : 2;
}

}  // namespace cli
