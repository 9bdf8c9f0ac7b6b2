// RC4, as the Access formats use it: the header mask, "encoded" Jet pages, Office RC4
// CryptoAPI pages, SID masking. Backed by OpenSSL's legacy provider.
#pragma once
#include <cstdint>
#include <span>

namespace jet::page {

// XORs data in place with the RC4 keystream for key.
void rc4Apply(std::span<const uint8_t> key, std::span<uint8_t> data);

}  // namespace jet::page
