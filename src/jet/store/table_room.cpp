#include "jet/store/table_room.h"

#include <algorithm>
#include <vector>

#include "jet/store/database.h"
#include "jet/store/usage_map.h"

namespace jet {

TableRoom measureTable(Database& db, uint32_t tdefPage) {
  auto def = db.tableDef(tdefPage);
  TableRoom room;
  room.rows = def->rowCount;
  std::vector<uint32_t> data = mapPages(db, def->ownedMap);
  room.dataPages = data.size();
  // Memo/OLE maps of their own (Access 2007 and later) name pages the owned map does not.
  std::sort(data.begin(), data.end());
  for (const auto& maps : def->longValueMaps) {
    for (uint32_t p : mapPages(db, maps.owned))
      if (!std::binary_search(data.begin(), data.end(), p)) ++room.longValuePages;
  }
  return room;
}

}  // namespace jet
