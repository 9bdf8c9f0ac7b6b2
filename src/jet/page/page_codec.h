// How the pages of a file (all but page 0, which is never encrypted) are stored on disk.
// A PageCodec is a plain value holding the keys a file's pages need; chooseCodec picks it
// once, when the file is opened, and the pager applies it to every page it reads
// (decodePage) or writes (encodePage). Each page is transformed on its own, keyed by its
// page number: page n's 4-byte block key is LE32(key ^ n), key being the header's LE32 at
// 0x3E.
//
//   Plain      stored as is.
//   JetRc4     Jet3/Jet4 "encoded" file: RC4 with the block key itself.
//   OfficeRc4  Office RC4 CryptoAPI (version 4.2): RC4 with SHA-1(secret ‖ block key)
//              cut to keyBytes (a 40-bit key is then zero-padded to 16 bytes).
//   OfficeAes  Office agile encryption (version 4.4): AES-CBC with the data key `secret`,
//              IV = ivHash(ivSalt ‖ block key) cut to 16 bytes, no padding.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "jet/page/crypto_primitives.h"

namespace jet::format {
struct Header;
}

namespace jet::page {

struct PageCodec {
  enum class Kind { Plain, JetRc4, OfficeRc4, OfficeAes } kind = Kind::Plain;
  uint32_t key = 0;     // the encoding key of the header (0x3E)
  Bytes secret;         // OfficeRc4: SHA-1(salt ‖ password); OfficeAes: the data key
  uint32_t keyBytes = 0;  // OfficeRc4: RC4 key length before padding (5..16)
  Bytes ivSalt;         // OfficeAes: the keyData salt
  HashAlgorithm ivHash = HashAlgorithm::Sha1;  // OfficeAes: the keyData hash
  bool operator==(const PageCodec&) const = default;
};

// The codec of a file, from its decoded header page and the password it is opened with.
// Plain and Jet-encoded files ignore the password (the Jet database password is a header
// field, checked elsewhere). Office-encrypted files: WrongPassword for a missing or wrong
// password, DamagedFile or Unsupported for an encryption header this engine cannot use.
PageCodec chooseCodec(const format::Header& header, std::u16string_view password);

// Stored bytes of page n to the page's content, and back, in place. data is one whole page;
// page 0 is left alone.
void decodePage(const PageCodec& codec, uint32_t n, std::span<uint8_t> data);
void encodePage(const PageCodec& codec, uint32_t n, std::span<uint8_t> data);

}  // namespace jet::page
