// Usage maps: which pages a table (or an index, or a Memo/OLE column) owns. A map record
// lives in a row of a "map holder" data page; it is either inline (a start page and a
// bitmap) or a reference record listing bitmap pages of type 05.
#pragma once
#include <cstdint>
#include <vector>

#include "jet/format/bytes.h"

namespace jet {

class Database;

struct UsageMap {
  enum class Kind : uint8_t { Inline = 0, Reference = 1 } kind = Kind::Inline;
  uint32_t startPage = 0;            // inline
  std::vector<uint8_t> bitmap;       // inline
  std::vector<uint32_t> bitmapPages; // reference: page k covers pages from k*(pageSize-4)*8
};

UsageMap decodeUsageMap(format::ByteSpan record);

// What a map lists: the pages whose bits are set (ascending, below the file's page count;
// bits past the end describe pages that do not exist yet) and, for a reference map, the
// type-05 bitmap pages it keeps them on, which belong to the map's owner too.
struct MapContents {
  std::vector<uint32_t> pages;
  std::vector<uint32_t> bitmapPages;
};
MapContents readMap(Database& db, format::RowPointer pointer);

// The pages of the map that `pointer` names (readMap's pages).
std::vector<uint32_t> mapPages(Database& db, format::RowPointer pointer);
// The highest of them (0 when the map is empty), found from the end without listing them.
uint32_t lastMapPage(Database& db, format::RowPointer pointer);

}  // namespace jet
