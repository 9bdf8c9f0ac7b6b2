/*
 * Turns a file's stored page bytes into page content and back. chooseCodec builds a PageCodec once
 * from the header: an ACE-encrypted header goes to officeCodec, a nonzero encoding key picks Jet
 * RC4, and anything else stays plain. decodePage and encodePage both call transform, which keys
 * each page by codec.key XOR its page number and applies RC4 or AES-CBC in place.
 */
#include "jet/page/page_codec.h"

#include <array>

#include "jet/error.h"
#include "jet/format/header.h"
#include "jet/page/office_crypto.h"
#include "jet/page/rc4.h"

namespace jet::page {

namespace {

// Example: key 0x11223344 and page 2 give 0x11223346, returned little-endian as 46 33 22 11.
std::array<uint8_t, 4> blockKey(const PageCodec& codec, uint32_t n) {
  uint32_t k = codec.key ^ n;
  return {static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(k >> 16),
          static_cast<uint8_t>(k >> 24)};
}

Bytes officeRc4Key(const PageCodec& codec, uint32_t n) {
  Bytes key = fitLength(hashOf(HashAlgorithm::Sha1, {codec.secret, blockKey(codec, n)}), codec.keyBytes, 0);
  if (codec.keyBytes == 5) key.resize(16, 0);  // CryptoAPI pads a 40-bit key to 128 bits
  return key;
}

Bytes aesIv(const PageCodec& codec, uint32_t n) {
  return fitLength(hashOf(codec.ivHash, {codec.ivSalt, blockKey(codec, n)}), 16, 0x36);
}

void transform(const PageCodec& codec, uint32_t n, std::span<uint8_t> data, bool encode) {
  // Page 0 is stored unencrypted, so it passes through unchanged whatever the kind.
  if (n == 0) return;
  switch (codec.kind) {
    case PageCodec::Kind::Plain: return;
    case PageCodec::Kind::JetRc4: rc4Apply(blockKey(codec, n), data); return;  // RC4 is its own inverse
    case PageCodec::Kind::OfficeRc4: rc4Apply(officeRc4Key(codec, n), data); return;
    case PageCodec::Kind::OfficeAes:
      // AES-CBC, unlike RC4, needs a separate direction for each way, and since nothing is padded
      // the page size must be a multiple of 16, which chooseCodec checks.
      if (encode)
        aesCbcEncrypt(codec.secret, aesIv(codec, n), data);
      else
        aesCbcDecrypt(codec.secret, aesIv(codec, n), data);
      return;
  }
}

}  // namespace

PageCodec chooseCodec(const format::Header& header, std::u16string_view password) {
  if (header.aceEncrypted) {
    // Pages are whole AES blocks (every ACE page size is a multiple of 16).
    if (header.pageSize % 16 != 0) throw Error(ErrorKind::Unsupported, "The encrypted database has an unusual page size.");
    return officeCodec(header.unmasked, header.encodingKey, password);
  }
  PageCodec codec;
  // A zero encoding key leaves the codec Plain.
  if (header.encodingKey != 0) {
    codec.kind = PageCodec::Kind::JetRc4;
    codec.key = header.encodingKey;
  }
  return codec;
}

void decodePage(const PageCodec& codec, uint32_t n, std::span<uint8_t> data) { transform(codec, n, data, false); }

void encodePage(const PageCodec& codec, uint32_t n, std::span<uint8_t> data) { transform(codec, n, data, true); }

}  // namespace jet::page
