/*
 * Derives the 4-byte SID masking key from the unmasked header and the creation date's password
 * mask. applySidMask runs that key's RC4 keystream over a copy of the SID, and returns Jet3 SIDs
 * unchanged.
 */
#include "jet/format/sid_mask.h"

#include "jet/page/rc4.h"

namespace jet::format {

std::array<uint8_t, 4> sidMaskKey(const Header& h) {
  ByteSpan u(h.unmasked);
  uint32_t key = le32(u, 0x72);
  auto dateMask = passwordDateMask(h.creationDate);
  for (uint32_t i = 0; i < 40; ++i) {
    size_t at = 2 * i;
    uint8_t b = u8(u, 0x42 + at);
    // Because at is always even, only bytes 0 and 2 of the date mask are used, and only for i =
    // 0..19 (at below 40).
    if (at < 40) b = static_cast<uint8_t>(b ^ dateMask[at % 4]);
    key ^= static_cast<uint32_t>(b) << (i % 24);
  }
  return {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key >> 16),
          static_cast<uint8_t>(key >> 24)};
}

std::vector<uint8_t> applySidMask(const Header& h, const std::vector<uint8_t>& sid) {
  if (layoutFor(h.version).jet3) return sid;
  std::vector<uint8_t> out = sid;
  auto key = sidMaskKey(h);
  page::rc4Apply(key, out);
  return out;
}

}  // namespace jet::format
