/*
 * Builds the Jet3 and Jet4 Layout tables once, at namespace scope, and answers questions about
 * file versions. Jet4's table is the struct's member defaults, and Jet3's starts from those and
 * overrides the fields it sets. layoutFor hands Jet3 its own table and gives every other version,
 * the ACE ones included, the Jet4 table. Callers can keep the returned reference for as long as
 * the program runs.
 */
#include "jet/format/layout.h"

namespace jet::format {

namespace {

Layout makeJet4() { return Layout{}; }

Layout makeJet3() {
  Layout l;
  l.jet3 = true;
  l.pageSize = 2048;
  l.headerMaskedSize = 126;
  l.passwordSize = 20;
  l.passwordUtf16 = false;
  l.hasCreationDate = false;

  l.tdefRowCount = 0x0C;
  l.tdefAutoNumber = 0x10;
  l.tdefAutoIncrement = 0;
  l.tdefComplexCounter = 0;
  l.tdefTableType = 0x14;
  l.tdefNextColumnId = 0x15;
  l.tdefVarColumnCount = 0x17;
  l.tdefColumnCount = 0x19;
  l.tdefLogicalIndexCount = 0x1B;
  l.tdefRealIndexCount = 0x1F;
  l.tdefOwnedMap = 0x23;
  l.tdefFreeMap = 0x27;
  l.tdefBodyStart = 0x2B;
  l.realIndexCountSize = 8;
  l.tdefMarker = 0;
  l.tdefJunk = 0;
  l.tdefJunkSize = 0;
  l.tdefPageFreeSpace = false;

  l.columnSize = 18;
  l.colType = 0;
  l.colId = 1;
  l.colVarSlot = 3;
  l.colNumber = 5;
  l.colCollation = 0x09;
  l.colPrecision = 0x0B;
  l.colScale = 0x0C;
  l.colFlags = 0x0D;
  l.colExtraFlags = 0;
  l.hasExtraFlags = false;
  l.colFixedOffset = 0x0E;
  l.colLength = 0x10;
  l.colMarker = 0;
  l.colUnknown = 7;
  l.nameLengthSize = 1;

  l.realIndexSize = 39;
  l.logicalIndexSize = 20;
  l.hasIndexMarkers = false;
  l.realIndexColumns = 0;
  l.realIndexMap = 30;
  l.realIndexRoot = 34;
  l.realIndexUnknown = 0;
  l.realIndexFlags = 38;
  l.logicalIndexFields = 0;
  l.primaryKeyIndexFlags = 0x09;

  l.dataRowCount = 0x08;
  l.dataFirstSlot = 0x0A;

  l.rowCountSize = 1;
  l.maxRowSize = 2012;
  l.textUnitBytes = 1;
  l.longValueChunk = 2032;
  l.inlineMapSize = 133;

  l.idxPrevPage = 0x08;
  l.idxNextPage = 0x0C;
  l.idxTailPage = 0x10;
  l.idxPrefixLength = 0x14;
  // With a one-byte prefix field, the index page code caps a shared prefix at 0xFF instead of
  // 0xFFFF.
  l.idxPrefixSize = 1;
  l.idxLevel = 0x15;
  l.idxBitmap = 0x16;
  // The entry-end bitmap spans 0xF8 - 0x16 = 226 bytes, which is 1808 bit positions; Jet4's 0x1E0
  // - 0x1B = 453 bytes give 3624.
  l.idxFirstEntry = 0xF8;
  return l;
}

const Layout kJet3 = makeJet3();
const Layout kJet4 = makeJet4();

}  // namespace

// Versions other than Jet3, including ACE12 to ACE17 and byte values the enum does not name, all
// read with the Jet4 offsets.
const Layout& layoutFor(FileVersion v) { return v == FileVersion::Jet3 ? kJet3 : kJet4; }

bool isAce(FileVersion v) { return v != FileVersion::Jet3 && v != FileVersion::Jet4; }

std::string versionName(FileVersion v) {
  switch (v) {
    case FileVersion::Jet3: return "Jet3 (Access 97)";
    case FileVersion::Jet4: return "Jet4 (Access 2000-2003)";
    case FileVersion::Ace12: return "ACE12 (Access 2007)";
    case FileVersion::Ace14: return "ACE14 (Access 2010)";
    case FileVersion::Ace16: return "ACE16 (Access 2016)";
    case FileVersion::Ace17: return "ACE17 (Access 2019)";
  }
  // Reached by values the enum does not name, such as 4, since the switch has no default.
  return "unknown";
}

}  // namespace jet::format
