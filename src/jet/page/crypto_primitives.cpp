/*
 * Wraps OpenSSL's EVP digests and AES-CBC, and adds a strict base64 decoder and a constant-time
 * comparison. Each call creates its own EVP context held by a unique_ptr with the matching free
 * function, so it is released on every exit, including the Unsupported error thrown when an EVP
 * call fails.
 */
#include "jet/page/crypto_primitives.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

#include "jet/error.h"

namespace jet::page {

namespace {

[[noreturn]] void opensslFailed(const char* what) {
  throw Error(ErrorKind::Unsupported, std::string("OpenSSL could not ") + what + ".");
}

// Reached only for a value outside the enumeration, which is reported like an OpenSSL failure.
const EVP_MD* digestFor(HashAlgorithm a) {
  switch (a) {
    case HashAlgorithm::Sha1: return EVP_sha1();
    case HashAlgorithm::Sha256: return EVP_sha256();
    case HashAlgorithm::Sha384: return EVP_sha384();
    case HashAlgorithm::Sha512: return EVP_sha512();
  }
  opensslFailed("provide the hash");
}

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The key length picks AES-128, -192 or -256. Padding is switched off, so output length equals
// input length; that is why the data must be whole blocks and can be overwritten in place.
void aesCbc(std::span<const uint8_t> key, std::span<const uint8_t> iv, std::span<uint8_t> data, bool encrypt) {
  const EVP_CIPHER* cipher = nullptr;
  switch (key.size()) {
    case 16: cipher = EVP_aes_128_cbc(); break;
    case 24: cipher = EVP_aes_192_cbc(); break;
    case 32: cipher = EVP_aes_256_cbc(); break;
    default: throw Error(ErrorKind::InvalidArgument, "an AES key must be 16, 24 or 32 bytes long");
  }
  if (iv.size() != 16 || data.size() % 16 != 0)
    throw Error(ErrorKind::InvalidArgument, "AES needs a 16-byte IV and whole 16-byte blocks");
  if (data.empty()) return;
  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int outLen = 0;
  bool ok = ctx && EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1;
  size_t done = 0;
  while (ok && done < data.size()) {
    // Whole blocks go through without being held back, so the output lands in place.
    int chunk = static_cast<int>(std::min<size_t>(data.size() - done, 1 << 20));
    ok = EVP_CipherUpdate(ctx.get(), data.data() + done, &outLen, data.data() + done, chunk) == 1 && outLen == chunk;
    done += static_cast<size_t>(chunk);
  }
  if (!ok) opensslFailed("apply AES");
}

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<HashAlgorithm> hashAlgorithmNamed(std::string_view name) {
  if (name == "SHA1" || name == "SHA-1") return HashAlgorithm::Sha1;
  if (name == "SHA256") return HashAlgorithm::Sha256;
  if (name == "SHA384") return HashAlgorithm::Sha384;
  if (name == "SHA512") return HashAlgorithm::Sha512;
  return std::nullopt;
}

// 0 only for a value outside the enumeration; hashOf would then fail in digestFor.
size_t hashSize(HashAlgorithm a) {
  switch (a) {
    case HashAlgorithm::Sha1: return 20;
    case HashAlgorithm::Sha256: return 32;
    case HashAlgorithm::Sha384: return 48;
    case HashAlgorithm::Sha512: return 64;
  }
  return 0;
}

// Feeds the parts to one digest in order, so {x, y} hashes x followed by y; a final length other
// than hashSize throws.
Bytes hashOf(HashAlgorithm algorithm, std::initializer_list<std::span<const uint8_t>> parts) {
  DigestContext ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  Bytes out(hashSize(algorithm));
  unsigned int len = 0;
  bool ok = ctx && EVP_DigestInit_ex(ctx.get(), digestFor(algorithm), nullptr) == 1;
  for (auto part : parts) ok = ok && EVP_DigestUpdate(ctx.get(), part.data(), part.size()) == 1;
  ok = ok && EVP_DigestFinal_ex(ctx.get(), out.data(), &len) == 1 && len == out.size();
  if (!ok) opensslFailed("compute a hash");
  return out;
}

Bytes spinHash(HashAlgorithm algorithm, Bytes hash, uint32_t iterations) {
  DigestContext ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  const EVP_MD* md = digestFor(algorithm);
  if (!ctx || hash.size() != hashSize(algorithm)) opensslFailed("compute a hash");
  // i goes in little-endian before the previous hash: for i = 258 the bytes are 02 01 00 00. The
  // result overwrites hash in place, which fits because its size was checked to equal the
  // digest's.
  uint8_t counter[4];
  unsigned int len = 0;
  for (uint32_t i = 0; i < iterations; ++i) {
    counter[0] = static_cast<uint8_t>(i);
    counter[1] = static_cast<uint8_t>(i >> 8);
    counter[2] = static_cast<uint8_t>(i >> 16);
    counter[3] = static_cast<uint8_t>(i >> 24);
    if (EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 || EVP_DigestUpdate(ctx.get(), counter, 4) != 1 ||
        EVP_DigestUpdate(ctx.get(), hash.data(), hash.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), hash.data(), &len) != 1)
      opensslFailed("compute a hash");
  }
  return hash;
}

Bytes fitLength(Bytes bytes, size_t size, uint8_t pad) {
  bytes.resize(size, pad);
  return bytes;
}

void aesCbcDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv, std::span<uint8_t> data) {
  aesCbc(key, iv, data, false);
}

void aesCbcEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv, std::span<uint8_t> data) {
  aesCbc(key, iv, data, true);
}

std::optional<Bytes> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  for (size_t i = 0; i < text.size() - padding; ++i)
    if (base64Value(text[i]) < 0) return std::nullopt;  // a stray '=', white space, anything else
  if (text.empty()) return Bytes{};
  // EVP_DecodeBlock yields three bytes per four characters, counting padding as zero bytes, so the
  // length is checked against that and the padding removed after: four characters ending in one
  // '=' decode to three bytes and keep two.
  Bytes out(text.size() / 4 * 3);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0 || static_cast<size_t>(n) != out.size()) return std::nullopt;
  out.resize(out.size() - padding);
  return out;
}

bool sameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  // Lengths are compared openly; only the contents go through CRYPTO_memcmp.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace jet::page
