// Security ids (MSysObjects.Owner, MSysACEs.SID) are stored masked in Jet4/ACE files: XORed
// with the RC4 keystream of a 4-byte key derived from the header, restarted for each SID.
// Jet3 stores them plain. Masking and unmasking are the same operation.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "jet/format/header.h"

namespace jet::format {

// The key: LE32 at 0x72 of the unmasked header, XORed for i = 0..39 with byte 2i of the 80
// bytes at 0x42 (the first 40 with the password date mask removed) shifted by i mod 24.
std::array<uint8_t, 4> sidMaskKey(const Header& header);

// Masks or unmasks one SID (no-op on Jet3 files).
std::vector<uint8_t> applySidMask(const Header& header, const std::vector<uint8_t>& sid);

}  // namespace jet::format
