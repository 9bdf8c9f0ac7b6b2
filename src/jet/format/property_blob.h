// The property blob of a catalog object (MSysObjects.LvProp): the properties Access keeps
// for a table and for each of its columns (captions, formats, a calculated column's
// expression and result type, ...).
//
// Layout: a 4-byte signature ("MR2\0" Jet4/ACE, "KKD\0" Jet3), then chunks, each an LE32
// length (counting its 6-byte head) and an LE16 kind. Kind 0x80 lists the property names
// (LE16 byte length + name); every other chunk is one property map: an LE32 length of its
// name block (counting those 4 bytes), the map's name (LE16 length + name; none for the
// object's own map), then its properties, each an LE16 length (counting itself), a DDL flag
// byte, a data type byte (a column type code), an LE16 index into the name list, an LE16
// data size and the data. Names are UTF-16LE, or code-page text in Jet3 files.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jet/format/bytes.h"
#include "jet/format/layout.h"
#include "jet/format/value.h"

namespace jet::format {

struct Property {
  std::u16string name;
  uint8_t dataType = 0;  // a column type code (ColumnType)
  bool ddl = false;
  Bytes data;
};

struct PropertyMap {
  std::u16string name;  // the column's name; empty for the object itself
  uint16_t kind = 0;    // 0 the object's own map, 1 a column's
  std::vector<Property> properties;
  const Property* find(std::u16string_view propertyName) const;  // names compared without regard to case
};

// Decodes a blob. Empty input gives no maps. Throws DamagedFile for an unknown signature,
// a chunk or property that overruns the blob, or a name index past the name list.
std::vector<PropertyMap> decodePropertyBlob(ByteSpan blob, const Layout& layout, uint16_t codePage);

// The map of a named column (compared without regard to case), if any.
const PropertyMap* columnProperties(const std::vector<PropertyMap>& maps, std::u16string_view column);

}  // namespace jet::format
