// quorvane-cli check: the integrity check, one finding a line, then "OK" or a summary.
// Exits 1 when it finds anything, as it does when the file cannot be opened: either way the
// file is not one to trust.
#include <iostream>

#include "cli/commands.h"
#include "jet/check/integrity.h"
#include "jet/error.h"
#include "jet/format/text.h"
#include "jet/store/database.h"

namespace cli {

int runCheck(const Args& a) {
  std::shared_ptr<jet::Database> db;
  try {
    jet::Database::Options options;
    options.password = jet::format::fromUtf8(a.password);
    db = jet::Database::open(a.file, options);
  } catch (const jet::Error& e) {
    std::cerr << "quorvane-cli: " << e.what() << "\n";
    return 1;
  }
  auto findings = jet::check::checkDatabase(*db);
  for (const auto& f : findings) std::cout << jet::check::kindName(f.kind) << ": " << f.text << "\n";
  if (findings.empty()) {
    std::cout << "OK\n";
    return 0;
  }
  std::cout << findings.size() << (findings.size() == 1 ? " problem" : " problems") << " found\n";
  return 1;
}

}  // namespace cli
