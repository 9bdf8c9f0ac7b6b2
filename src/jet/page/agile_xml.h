// The XML descriptor of Office agile encryption (version 4.4), reduced to what a
// password-encrypted database needs: the keyData element (how pages are encrypted) and the
// password key encryptor (p:encryptedKey: how the data key is wrapped with the password).
//
// The parser is small and strict: well-formed elements and attributes only (an optional
// <?xml?> declaration, no DTD, comments, CDATA or text content; the five predefined
// entities in values), the root named "encryption", trailing NULs tolerated. Element names
// match on their local part. Anything else, a missing attribute, a malformed number or
// base64 value, is a DamagedFile error; the caller judges the values.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "jet/page/crypto_primitives.h"

namespace jet::page {

struct AgileCipher {
  uint32_t saltSize = 0;
  uint32_t blockSize = 0;
  uint32_t keyBits = 0;
  uint32_t hashSize = 0;
  std::string cipherAlgorithm;  // "AES", ...
  std::string cipherChaining;   // "ChainingModeCBC", ...
  std::string hashAlgorithm;    // "SHA512", ...
  Bytes salt;                   // saltValue, decoded
};

struct AgileDescriptor {
  AgileCipher keyData;
  AgileCipher passwordKey;  // the attributes of p:encryptedKey that describe its cipher
  uint32_t spinCount = 0;
  Bytes encryptedVerifierHashInput;
  Bytes encryptedVerifierHashValue;
  Bytes encryptedKeyValue;
};

AgileDescriptor parseAgileDescriptor(std::string_view xml);

}  // namespace jet::page
