// Office "encrypt with password" of .accdb files: the page keys of an encrypted file, derived
// from the password as the file's encryption header says.
//
// The header lies at 0x299 of page 0: LE16 length, then an Office EncryptionInfo (LE16
// major, LE16 minor version, ...). Two kinds are read:
//   4.2 (also 2.2, 3.2)  RC4 CryptoAPI: a binary header (RC4, SHA-1, key size) and verifier;
//                        the page codec keeps SHA-1(salt ‖ password).
//   4.4                  agile: an XML descriptor (agile_xml.h); the password, spun
//                        spinCount times, unwraps the AES data key the codec keeps.
// Either way the verifier is checked first, so a wrong password is refused before a page is read.
//
// Errors: WrongPassword for a missing or wrong password (UTF-16LE; as other readers do, only
// its first 255 characters count); DamagedFile for a header that contradicts itself (lengths
// past its end, sizes out of range, malformed XML, a spin count over kMaxSpinCount);
// Unsupported for versions or algorithms Access does not use for databases (extensible or
// AES "standard" encryption, ciphers other than RC4/AES-CBC, unknown hashes). No error text
// contains the password.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "jet/page/page_codec.h"

namespace jet::page {

inline constexpr size_t kOfficeEncryptionInfoAt = 0x299;
// Access uses 100,000; far larger counts only make opening a damaged file take forever.
inline constexpr uint32_t kMaxSpinCount = 10'000'000;

// page0: the header page as stored (the encryption header is outside the masked area);
// encodingKey: the LE32 at 0x3E, unmasked.
PageCodec officeCodec(std::span<const uint8_t> page0, uint32_t encodingKey, std::u16string_view password);

}  // namespace jet::page
