#include "jet/store/index_upkeep.h"

#include "jet/store/database.h"

namespace jet {

void addIndexEntries(Database&, uint32_t, const format::TableDef&, const std::vector<Value>&, RowLocation) {
  throw Error(ErrorKind::Unsupported, "Tables with indexes cannot be changed yet.");
}

void removeIndexEntries(Database&, uint32_t, const format::TableDef&, const std::vector<Value>&, RowLocation) {
  throw Error(ErrorKind::Unsupported, "Tables with indexes cannot be changed yet.");
}

}  // namespace jet
