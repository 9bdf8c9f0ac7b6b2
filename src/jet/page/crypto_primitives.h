// The hashes, AES-CBC and base64 decoding that encrypted Access files need, backed by
// OpenSSL's EVP interface (RC4 is in rc4.h). Failures of OpenSSL itself become an
// Unsupported jet::Error; nothing here looks at a file's structures.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace jet::page {

using Bytes = std::vector<uint8_t>;

enum class HashAlgorithm : uint8_t { Sha1, Sha256, Sha384, Sha512 };

// The algorithm for an agile-encryption name ("SHA1", "SHA256", "SHA384", "SHA512").
std::optional<HashAlgorithm> hashAlgorithmNamed(std::string_view name);
size_t hashSize(HashAlgorithm algorithm);

// The hash of the concatenated parts.
Bytes hashOf(HashAlgorithm algorithm, std::initializer_list<std::span<const uint8_t>> parts);

// H(LE32(i) ‖ H) applied `iterations` times to `hash`, i counting from 0 (the password
// "spin" of agile encryption). One digest context is reused for the whole loop.
Bytes spinHash(HashAlgorithm algorithm, Bytes hash, uint32_t iterations);

// `bytes` cut to `size`, or padded to it with `pad`.
Bytes fitLength(Bytes bytes, size_t size, uint8_t pad);

// AES in CBC mode without padding, in place. The key is 16, 24 or 32 bytes, the IV 16 and
// the data a whole number of 16-byte blocks (InvalidArgument otherwise).
void aesCbcDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv, std::span<uint8_t> data);
void aesCbcEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv, std::span<uint8_t> data);

// Strict base64 (RFC 4648 alphabet, '=' padding, no white space): nothing when malformed.
std::optional<Bytes> base64Decode(std::string_view text);

// Comparison whose time does not depend on where the inputs differ.
bool sameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b);

}  // namespace jet::page
