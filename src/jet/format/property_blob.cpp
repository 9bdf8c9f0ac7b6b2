/*
 * Parses a property blob into PropertyMaps. decodePropertyBlob checks the signature and then walks
 * the chunks in order. A name-list chunk replaces the current list of names, and every other chunk
 * becomes one map through readMap, whose properties refer to names by index into the latest list.
 * A list must therefore come before the maps that use it. Chunk and property lengths are checked
 * against what holds them before any subspan is taken.
 */
#include "jet/format/property_blob.h"

#include <algorithm>

#include "jet/format/text.h"

namespace jet::format {

namespace {

constexpr uint16_t kNameListChunk = 0x80;
constexpr size_t kChunkHead = 6;     // LE32 length, LE16 kind
constexpr size_t kPropertyHead = 8;  // LE16 length, DDL flag, data type, LE16 name index, LE16 data size

bool hasSignature(ByteSpan b, std::string_view sig) {
  // The size test keeps both the three compared signature characters and b[3] inside the span.
  return b.size() >= 4 && std::equal(sig.begin(), sig.end(), b.begin(), [](char s, uint8_t c) { return static_cast<uint8_t>(s) == c; }) && b[3] == 0;
}

// An LE16 byte length and the name's bytes, from `pos` (moved past it).
std::u16string readName(ByteSpan b, size_t& pos, const Layout& L, uint16_t codePage) {
  uint16_t size = le16(b, pos, "a property name");
  ByteSpan bytes = sub(b, pos + 2, size, "a property name");
  pos += 2u + size;
  return L.jet3 ? decodeCodePageText(bytes, codePage) : decodeUtf16Text(bytes);
}

PropertyMap readMap(ByteSpan chunk, uint16_t kind, const std::vector<std::u16string>& names, const Layout& L,
                    uint16_t codePage) {
  PropertyMap map;
  map.kind = kind;
  if (chunk.empty()) return map;
  uint32_t nameBlock = le32(chunk, 0, "a property map's name");
  if (nameBlock < 4 || nameBlock > chunk.size()) damaged("a property map's name lies outside its blob");
  // A name block of exactly 4 bytes, as the object's own map has, holds no name; the name read is
  // confined to the block's bytes.
  if (nameBlock > 6) {
    size_t pos = 4;
    map.name = readName(chunk.subspan(0, nameBlock), pos, L, codePage);
  }
  size_t pos = nameBlock;
  while (pos < chunk.size()) {
    uint16_t length = le16(chunk, pos, "a property");
    // A length counts its own 8-byte head, so this check also keeps the reads of p[2] through p[7]
    // in range and makes pos always advance.
    if (length < kPropertyHead || length > chunk.size() - pos) damaged("a property lies outside its blob");
    ByteSpan p = chunk.subspan(pos, length);
    Property prop;
    prop.ddl = p[2] != 0;
    prop.dataType = p[3];
    uint16_t nameIndex = le16(p, 4);
    uint16_t size = le16(p, 6);
    if (nameIndex >= names.size()) damaged("a property names no listed property name");
    // Any bytes after the data within `length` are skipped, because pos moves on by length.
    ByteSpan data = sub(p, kPropertyHead, size, "a property's value");
    prop.name = names[nameIndex];
    prop.data.assign(data.begin(), data.end());
    map.properties.push_back(std::move(prop));
    pos += length;
  }
  return map;
}

}  // namespace

const Property* PropertyMap::find(std::u16string_view propertyName) const {
  for (const auto& p : properties)
    if (namesEqual(p.name, propertyName)) return &p;
  return nullptr;
}

std::vector<PropertyMap> decodePropertyBlob(ByteSpan blob, const Layout& L, uint16_t codePage) {
  std::vector<PropertyMap> maps;
  if (blob.empty()) return maps;
  if (!hasSignature(blob, "MR2") && !hasSignature(blob, "KKD")) damaged("a property blob has an unknown signature");
  std::vector<std::u16string> names;
  size_t pos = 4;
  while (pos < blob.size()) {
    uint32_t length = le32(blob, pos, "a property chunk");
    uint16_t kind = le16(blob, pos + 4, "a property chunk");
    // A length under the 6-byte head would leave pos in place or move it backwards; this check
    // also rules out looping forever on a zero length.
    if (length < kChunkHead || length > blob.size() - pos) damaged("a property chunk lies outside its blob");
    ByteSpan chunk = blob.subspan(pos + kChunkHead, length - kChunkHead);
    if (kind == kNameListChunk) {
      // A later name list replaces the earlier one rather than adding to it.
      names.clear();
      size_t at = 0;
      while (at < chunk.size()) names.push_back(readName(chunk, at, L, codePage));
    } else {
      maps.push_back(readMap(chunk, kind, names, L, codePage));
    }
    pos += length;
  }
  return maps;
}

const PropertyMap* columnProperties(const std::vector<PropertyMap>& maps, std::u16string_view column) {
  // Maps with an empty name, which is the object's own map, never match, not even an empty column
  // name.
  for (const auto& m : maps)
    if (!m.name.empty() && namesEqual(m.name, column)) return &m;
  return nullptr;
}

}  // namespace jet::format
