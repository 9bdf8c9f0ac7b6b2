// Where things lie, per file version. Every difference between Jet3 and Jet4/ACE in the
// position or size of an on-disk field is a member of this one table; decoders take a
// Layout and never branch on the version for an offset.
#pragma once
#include <cstdint>
#include <string>

namespace jet::format {

// The version byte at 0x14 of the header page.
enum class FileVersion : uint8_t { Jet3 = 0, Jet4 = 1, Ace12 = 2, Ace14 = 3, Ace16 = 5, Ace17 = 6 };

std::string versionName(FileVersion v);  // "Jet3 (Access 97)", ...
bool isAce(FileVersion v);

struct Layout {
  bool jet3 = false;
  uint32_t pageSize = 4096;

  // Header page.
  uint32_t headerMaskedSize = 128;  // bytes from 0x18 that are XORed with the header mask
  uint32_t passwordSize = 40;       // bytes at 0x42
  bool passwordUtf16 = true;
  bool hasCreationDate = true;      // OLE date at 0x72 (Jet4+)

  // Table definition, offsets from the start of the concatenated definition.
  uint32_t tdefRowCount = 0x10;
  uint32_t tdefAutoNumber = 0x14;
  uint32_t tdefAutoIncrement = 0x18;  // Jet4+ only
  uint32_t tdefComplexCounter = 0x1C; // ACE only
  uint32_t tdefTableType = 0x28;
  uint32_t tdefNextColumnId = 0x29;
  uint32_t tdefVarColumnCount = 0x2B;
  uint32_t tdefColumnCount = 0x2D;
  uint32_t tdefLogicalIndexCount = 0x2F;
  uint32_t tdefRealIndexCount = 0x33;
  uint32_t tdefOwnedMap = 0x37;
  uint32_t tdefFreeMap = 0x3B;
  uint32_t tdefBodyStart = 0x3F;      // first real-index count record
  uint32_t realIndexCountSize = 12;   // per real index, before the column descriptors
  uint32_t tdefMarker = 0x0C;         // Jet4+: a constant LE32; 0 = no such field (Jet3)
  uint32_t tdefJunk = 0x20;           // Jet4+: 8 bytes of no known meaning; 0 = none (Jet3)
  uint32_t tdefJunkSize = 8;
  // Jet3 TDEF pages keep the two ASCII bytes "VC" where later versions keep the free space.
  bool tdefPageFreeSpace = true;

  // Column descriptor.
  uint32_t columnSize = 25;
  uint32_t colType = 0;
  uint32_t colId = 5;
  uint32_t colVarSlot = 7;
  uint32_t colNumber = 9;
  uint32_t colCollation = 0x0B;  // LANGID (2) ... Jet4+: sort id, version; Jet3: code page at 0x0B
  uint32_t colPrecision = 0x0B;
  uint32_t colScale = 0x0C;
  uint32_t colFlags = 0x0F;
  uint32_t colExtraFlags = 0x10;  // Jet4+ only; Jet3 has none (value 0 means "no such field")
  bool hasExtraFlags = true;
  uint32_t colFixedOffset = 0x15;
  uint32_t colLength = 0x17;
  uint32_t colMarker = 1;         // Jet4+: a constant LE32; 0 = none (Jet3)
  uint32_t colUnknown = 0;        // Jet3: an LE16 of unknown meaning at 7; 0 = none (Jet4+)
  uint32_t nameLengthSize = 2;    // column and index names: LE16 byte length + UTF-16LE; Jet3 1 byte + code page

  // Index blocks in the definition.
  uint32_t realIndexSize = 52;
  uint32_t logicalIndexSize = 28;
  // Within a real-index block: Jet4+ blocks start with a marker LE32 and keep 4 unknown
  // bytes between the root page and the flags; Jet3 blocks have neither.
  uint32_t realIndexMarker = 0;      // offset of the marker (only when hasIndexMarkers)
  bool hasIndexMarkers = true;
  uint32_t realIndexColumns = 4;     // 10 x (LE16 column id, order byte)
  uint32_t realIndexMap = 34;
  uint32_t realIndexRoot = 38;
  uint32_t realIndexUnknown = 42;    // 4 bytes; 0 = none (Jet3)
  uint32_t realIndexFlags = 46;
  uint32_t logicalIndexFields = 4;   // the index number; the marker precedes it on Jet4+
  // The flags Access gives a primary key's real index: unique (01) and required (08), and on
  // Jet4+ the 80 every index Access makes there carries.
  uint8_t primaryKeyIndexFlags = 0x89;

  // Data pages.
  uint32_t dataRowCount = 0x0C;
  uint32_t dataFirstSlot = 0x0E;
  uint32_t dataOwner = 4;

  // Rows.
  uint32_t rowCountSize = 2;   // column count at the row start, variable offsets, variable count
  uint32_t maxRowSize = 4060;  // the longest row Access stores (Jet3 2012)
  uint32_t textUnitBytes = 2;  // stored bytes per character that a Text length counts (Jet3: 1)

  // Usage maps.
  uint32_t inlineMapSize = 69;  // bytes of a new inline map record (1 + 4 + bitmap)

  // Index pages.
  uint32_t idxPrevPage = 0x0C;
  uint32_t idxNextPage = 0x10;
  uint32_t idxTailPage = 0x14;
  uint32_t idxPrefixLength = 0x18;
  uint32_t idxPrefixSize = 2;
  uint32_t idxLevel = 0x1A;
  uint32_t idxBitmap = 0x1B;
  uint32_t idxFirstEntry = 0x1E0;

  // Long values.
  uint32_t maxInlineLongValue = 64;
  // Data bytes of one LVAL row: a single-row value at most, a chain row after its 4-byte
  // next pointer. Jet3 chain rows fill a 2 KB page (2036 bytes: free 0; V1997/test.mdb).
  uint32_t longValueChunk = 4072;
};

const Layout& layoutFor(FileVersion v);

}  // namespace jet::format
