// The header page (page 0): version, page size, code page, collation, creation date,
// encryption key and the database password, after removing the fixed header mask.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "jet/format/bytes.h"
#include "jet/format/layout.h"

namespace jet::format {

struct Collation {
  uint16_t langId = 0x0409;
  uint8_t sortId = 0;
  uint8_t version = 0;  // 0 "General Legacy", 1 "General" (Access 2010 and later)
  bool operator==(const Collation&) const = default;
};

struct Header {
  FileVersion version = FileVersion::Jet4;
  uint32_t pageSize = 4096;
  uint16_t codePage = 1252;
  Collation collation;        // Jet3: LANGID only
  uint32_t encodingKey = 0;   // 0 = pages stored plain
  double creationDate = 0;    // Jet4+ only
  bool aceEncrypted = false;  // ACE "encrypt with password" (Office encryption)
  std::vector<uint8_t> unmasked;  // the whole page with the masked area unmasked
};

// Decodes page 0. Throws NotADatabase when the bytes are not an Access header.
Header decodeHeader(ByteSpan page0);

// The database password stored in the header ("" when the file has none).
std::u16string storedPassword(const Header& header);

// The fixed RC4 mask of the header area at 0x18 (the header mask key is C7 DA 39 6B).
std::vector<uint8_t> headerMask(size_t size);

// The 4-byte mask that Jet4+ applies to the password field, from the creation date.
std::array<uint8_t, 4> passwordDateMask(double creationDate);

}  // namespace jet::format
