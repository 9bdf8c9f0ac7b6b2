/*
 * Builds the PageCodec for an encrypted database from the encryption info block in its header
 * page, after checking the password against that block. officeCodec reads the block's length and
 * version and hands it to cryptoApiCodec (RC4, versions 2.2, 3.2 and 4.2) or agileCodec (AES with
 * an XML descriptor, 4.4); other versions are Unsupported. Both paths check every header field
 * before requirePassword, so damage is reported even without a password, and both prove the
 * password by decrypting a stored verifier and comparing it with its stored hash before a codec is
 * returned.
 */
#include "jet/page/office_crypto.h"

#include <cstdio>
#include <string>

#include "jet/error.h"
#include "jet/format/bytes.h"
#include "jet/page/agile_xml.h"
#include "jet/page/rc4.h"

namespace jet::page {

namespace {

using format::ByteSpan;

constexpr size_t kMaxPasswordChars = 255;

// EncryptionHeader.Flags of the CryptoAPI header.
constexpr uint32_t kFlagCryptoApi = 0x04;
constexpr uint32_t kFlagExternal = 0x10;
constexpr uint32_t kFlagAes = 0x20;
constexpr uint32_t kAlgRc4 = 0x6801;
constexpr uint32_t kAlgSha1 = 0x8004;

// The block keys agile encryption derives its three password keys with.
constexpr uint8_t kVerifierInputBlock[8] = {0xFE, 0xA7, 0xD2, 0x76, 0x3B, 0x4B, 0x9E, 0x79};
constexpr uint8_t kVerifierHashBlock[8] = {0xD7, 0xAA, 0x0F, 0x6D, 0x30, 0x61, 0x34, 0x4E};
constexpr uint8_t kKeyValueBlock[8] = {0x14, 0x6E, 0x0B, 0xE7, 0xAB, 0xAC, 0xD0, 0xD6};

[[noreturn]] void damagedHeader(const std::string& why) {
  throw Error(ErrorKind::DamagedFile, "The database's encryption header is damaged: " + why + ".");
}
[[noreturn]] void unsupported(const std::string& what) {
  throw Error(ErrorKind::Unsupported, "The database is encrypted with " + what + ", which this program cannot open.");
}
[[noreturn]] void wrongPassword() {
  throw Error(ErrorKind::WrongPassword, "Not a valid password: the database password does not match.");
}
// Called once the header has been checked, so that damage is reported as such even when no
// password is given. Access does not encrypt with an empty password.
void requirePassword(std::u16string_view password) {
  if (password.empty())
    throw Error(ErrorKind::WrongPassword, "Not a valid password: the database is encrypted and no password was given.");
}

// The structure's fields are read through the bounds-checked readers; a field past the
// header's end is damage to the header, not to a page.
uint32_t field32(ByteSpan b, size_t at, const char* what) {
  // at is compared with the size before the subtraction, so neither test can wrap.
  if (at > b.size() || b.size() - at < 4) damagedHeader(std::string(what) + " lies past its end");
  return format::le32(b, at);
}
ByteSpan fieldBytes(ByteSpan b, size_t at, size_t size, const char* what) {
  if (at > b.size() || b.size() - at < size) damagedHeader(std::string(what) + " lies past its end");
  return b.subspan(at, size);
}

std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

// UTF-16LE, low byte first, cut to 255 code units: "ab" becomes 61 00 62 00.
Bytes passwordBytes(std::u16string_view password) {
  if (password.size() > kMaxPasswordChars) password = password.substr(0, kMaxPasswordChars);
  Bytes out;
  out.reserve(password.size() * 2);
  for (char16_t c : password) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

// ---- RC4 CryptoAPI (4.2) ----

PageCodec cryptoApiCodec(ByteSpan info, uint32_t encodingKey, std::u16string_view password) {
  uint32_t flags = field32(info, 4, "the flags");
  // The CryptoAPI flag must be set and the external flag clear; AES is tested after, so it gets
  // its own message.
  if (!(flags & kFlagCryptoApi) || (flags & kFlagExternal)) unsupported("an unknown kind of Office encryption");
  if (flags & kFlagAes) unsupported("AES \"standard\" encryption");
  uint32_t headerSize = field32(info, 8, "the header size");
  // The header starts at offset 12 and must hold the 32 bytes before the provider name; field32 at
  // offset 8 already needed 12 bytes, so info.size() - 12 cannot wrap.
  if (headerSize < 32 || headerSize > info.size() - 12) damagedHeader("its header size is out of range");
  ByteSpan header = info.subspan(12, headerSize);
  // These reads lie inside the 32 bytes just checked; 0 is accepted for the algorithm and the hash
  // alongside RC4 and SHA-1.
  uint32_t algorithm = format::le32(header, 8);
  uint32_t hash = format::le32(header, 12);
  uint32_t keyBits = format::le32(header, 16);
  if (algorithm != kAlgRc4 && algorithm != 0) unsupported("the CryptoAPI algorithm " + hex(algorithm));
  if (hash != kAlgSha1 && hash != 0) unsupported("the CryptoAPI hash " + hex(hash));
  if (keyBits == 0) {
    // No size given: the provider's default, 40 bits for the "Base" provider, else 128.
    std::u16string provider;
    // Collects the provider name up to its NUL, lowering ASCII capitals only, so the search for "
    // base " ignores case; an empty name counts as the base provider.
    for (size_t i = 32; i + 1 < header.size(); i += 2) {
      auto c = static_cast<char16_t>(header[i] | (header[i + 1] << 8));
      if (c == 0) break;
      provider.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c);
    }
    keyBits = provider.empty() || provider.find(u" base ") != std::u16string::npos ? 40 : 128;
  }
  if (keyBits < 40 || keyBits > 128 || keyBits % 8 != 0) damagedHeader("its RC4 key size is out of range");

  // After the header come salt size (16), salt, verifier (16 bytes), verifier hash size (20) and
  // verifier hash; field32 and fieldBytes throw when any of it runs past the block.
  size_t v = 12 + static_cast<size_t>(headerSize);
  if (field32(info, v, "the salt size") != 16) damagedHeader("its salt size is not 16");
  ByteSpan salt = fieldBytes(info, v + 4, 16, "the salt");
  ByteSpan verifier = fieldBytes(info, v + 20, 16, "the verifier");
  if (field32(info, v + 36, "the verifier hash size") != 20) damagedHeader("its verifier hash size is not 20");
  ByteSpan verifierHash = fieldBytes(info, v + 40, 20, "the verifier hash");
  requirePassword(password);

  PageCodec codec;
  codec.kind = PageCodec::Kind::OfficeRc4;
  codec.key = encodingKey;
  codec.keyBytes = keyBits / 8;
  Bytes pw = passwordBytes(password);
  // The codec keeps SHA-1(salt ‖ password); a block's key comes from it and the block number, as
  // block 0 does below.
  codec.secret = hashOf(HashAlgorithm::Sha1, {salt, pw});

  // The verifier and its hash are one RC4 stream, keyed with block 0.
  const uint8_t block0[4] = {0, 0, 0, 0};
  // The block key is cut to keyBytes; a 40-bit key is then zero-extended, so 5 key bytes become 16
  // before RC4 is keyed.
  Bytes key = fitLength(hashOf(HashAlgorithm::Sha1, {codec.secret, block0}), codec.keyBytes, 0);
  if (codec.keyBytes == 5) key.resize(16, 0);
  // Verifier and hash are decrypted as one 36-byte stream; two separate calls would restart the
  // keystream for the hash. The password matches when SHA-1 of the first 16 bytes equals the last
  // 20.
  Bytes stream(verifier.begin(), verifier.end());
  stream.insert(stream.end(), verifierHash.begin(), verifierHash.end());
  rc4Apply(key, stream);
  Bytes expected = hashOf(HashAlgorithm::Sha1, {std::span<const uint8_t>(stream).first(16)});
  if (!sameBytes(expected, std::span<const uint8_t>(stream).subspan(16))) wrongPassword();
  return codec;
}

// ---- Agile (4.4) ----

HashAlgorithm checkCipher(const AgileCipher& c, const char* which) {
  // Names come from the file, so messages show at most 32 characters of them.
  if (c.cipherAlgorithm != "AES") unsupported("the cipher " + c.cipherAlgorithm.substr(0, 32));
  if (c.cipherChaining != "ChainingModeCBC") unsupported("the chaining mode " + c.cipherChaining.substr(0, 32));
  auto hash = hashAlgorithmNamed(c.hashAlgorithm);
  if (!hash) unsupported("the hash " + c.hashAlgorithm.substr(0, 32));
  std::string where = which;
  if (c.keyBits != 128 && c.keyBits != 192 && c.keyBits != 256) damagedHeader(where + " key size is out of range");
  if (c.blockSize != 16) damagedHeader(where + " block size is not AES's");
  if (c.hashSize != hashSize(*hash)) damagedHeader(where + " hash size does not match its hash");
  // The salt must be 16 to 64 bytes and match its declared size; unwrap takes its first 16 bytes
  // as the IV.
  if (c.saltSize < 16 || c.saltSize > 64 || c.salt.size() != c.saltSize) damagedHeader(where + " salt size is out of range");
  return *hash;
}

void checkWrapped(const Bytes& blob, size_t atLeast, const char* what) {
  // Whole AES blocks, at most 1024 bytes and at least as long as the part later read, so the
  // first() slices in agileCodec stay in range.
  if (blob.empty() || blob.size() % 16 != 0 || blob.size() > 1024 || blob.size() < atLeast)
    damagedHeader(std::string("its ") + what + " has a length out of range");
}

// One AES-wrapped value of the password key encryptor.
Bytes unwrap(const AgileCipher& c, HashAlgorithm hash, const Bytes& spun, const uint8_t (&block)[8], const Bytes& blob) {
  // The key is H(spun ‖ block) fitted to keyBits / 8 with 0x36: a 20-byte SHA-1 result for a
  // 256-bit key gains twelve 0x36 bytes, a 64-byte SHA-512 result is cut to 32.
  Bytes key = fitLength(hashOf(hash, {spun, block}), c.keyBits / 8, 0x36);
  Bytes out = blob;
  aesCbcDecrypt(key, std::span<const uint8_t>(c.salt).first(16), out);
  return out;
}

PageCodec agileCodec(ByteSpan info, uint32_t encodingKey, std::u16string_view password) {
  // The XML follows this field at offset 8; field32 has proved the block holds those 8 bytes.
  if (field32(info, 4, "the reserved field") != 0x40) damagedHeader("its agile reserved field is not 0x40");
  ByteSpan xml = info.subspan(8);
  AgileDescriptor d = parseAgileDescriptor(std::string_view(reinterpret_cast<const char*>(xml.data()), xml.size()));
  HashAlgorithm dataHash = checkCipher(d.keyData, "its keyData");
  HashAlgorithm keyHash = checkCipher(d.passwordKey, "its password key's");
  if (d.spinCount > kMaxSpinCount)
    damagedHeader("its spin count " + std::to_string(d.spinCount) + " is beyond any Access uses");
  const AgileCipher& pk = d.passwordKey;
  checkWrapped(d.encryptedVerifierHashInput, pk.saltSize, "verifier input");
  checkWrapped(d.encryptedVerifierHashValue, pk.hashSize, "verifier hash");
  checkWrapped(d.encryptedKeyValue, d.keyData.keyBits / 8, "key value");
  requirePassword(password);

  Bytes pw = passwordBytes(password);
  // spinHash runs d.spinCount hashes, which the limit above bounds; the three unwrap calls share
  // this result and differ only in their block constant.
  Bytes spun = spinHash(keyHash, hashOf(keyHash, {pk.salt, pw}), d.spinCount);
  Bytes input = unwrap(pk, keyHash, spun, kVerifierInputBlock, d.encryptedVerifierHashInput);
  Bytes value = unwrap(pk, keyHash, spun, kVerifierHashBlock, d.encryptedVerifierHashValue);
  // Decrypted values keep their block padding, so only the first saltSize bytes of the input are
  // hashed and the first hashSize bytes of the value compared: with SHA-1, a 20-byte hash arrives
  // in 32 bytes.
  Bytes expected = hashOf(keyHash, {std::span<const uint8_t>(input).first(pk.saltSize)});
  if (!sameBytes(expected, std::span<const uint8_t>(value).first(pk.hashSize))) wrongPassword();

  PageCodec codec;
  codec.kind = PageCodec::Kind::OfficeAes;
  codec.key = encodingKey;
  codec.secret = unwrap(pk, keyHash, spun, kKeyValueBlock, d.encryptedKeyValue);
  // Cut to the keyData key size, dropping block padding.
  codec.secret.resize(d.keyData.keyBits / 8);
  codec.ivSalt = d.keyData.salt;
  codec.ivHash = dataHash;
  return codec;
}

}  // namespace

PageCodec officeCodec(std::span<const uint8_t> page0, uint32_t encodingKey, std::u16string_view password) {
  size_t at = kOfficeEncryptionInfoAt;
  // The 16-bit length at kOfficeEncryptionInfoAt must keep the block inside page0; this first test
  // also keeps page0.size() - at - 2 from wrapping. The minimum of 8 covers the version read here
  // and the info.subspan(8) in agileCodec.
  if (page0.size() < at + 2) damagedHeader("the header page is too short to hold it");
  size_t length = format::le16(page0, at);
  if (length < 8 || length > page0.size() - at - 2) damagedHeader("its length is out of range");
  ByteSpan info = page0.subspan(at + 2, length);
  uint16_t major = format::le16(info, 0);
  uint16_t minor = format::le16(info, 2);

  std::string version = std::to_string(major) + "." + std::to_string(minor);
  if (major == 4 && minor == 4) return agileCodec(info, encodingKey, password);
  if ((major == 2 || major == 3 || major == 4) && minor == 2) return cryptoApiCodec(info, encodingKey, password);
  // 3.3 and 4.3 get a message naming extensible encryption; every other version is named as it
  // stands.
  if ((major == 3 || major == 4) && minor == 3) unsupported("extensible Office encryption (" + version + ")");
  unsupported("Office encryption version " + version);
}

}  // namespace jet::page
