// quorvane-cli create: a new, empty database. The extension picks the format: .mdb a Jet4
// file (Access 2000-2003), .accdb an Access 2010 file. An existing file is never replaced.
#include <iostream>

#include "cli/commands.h"
#include "jet/error.h"
#include "jet/store/new_database.h"

namespace cli {

int runCreate(const Args& a) {
  auto version = jet::versionForExtension(a.file);
  if (!version) {
    std::cerr << "quorvane-cli: the file name must end in .mdb or .accdb\n";
    return 1;
  }
  try {
    jet::createDatabase(a.file, *version);
  } catch (const jet::Error& e) {
    std::cerr << "quorvane-cli: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace cli
