/*
 * Applies RC4 in place through OpenSSL's EVP interface. The cipher is fetched once, on the first
 * call, and later calls only check that the fetch succeeded. Each call builds its own context, so
 * no cipher state carries over between calls.
 */
#include "jet/page/rc4.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>
#include <mutex>

#include "jet/error.h"

namespace jet::page {

namespace {

const EVP_CIPHER* rc4Cipher() {
  // RC4 lives in OpenSSL 3's legacy provider; the default provider stays available for the rest.
  static const EVP_CIPHER* cipher = [] {
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    return EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
  }();
  if (!cipher) throw Error(ErrorKind::Unsupported, "RC4 is not available from OpenSSL (its legacy provider is missing).");
  return cipher;
}

}  // namespace

// Empty data returns before any context is made or the cipher is fetched, so it never throws.
void rc4Apply(std::span<const uint8_t> key, std::span<uint8_t> data) {
  if (data.empty()) return;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  const EVP_CIPHER* cipher = rc4Cipher();
  // The key length has to be set between the two init calls: the first picks the cipher, the
  // second installs a key of that length.
  bool ok = ctx && EVP_CipherInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr, 1) == 1 &&
            EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())) == 1 &&
            EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key.data(), nullptr, 1) == 1;
  size_t done = 0;
  while (ok && done < data.size()) {
    // EVP_CipherUpdate takes an int length, so the data goes through in pieces of at most 1 MiB,
    // and the keystream simply continues from one piece to the next.
    int chunk = static_cast<int>(std::min<size_t>(data.size() - done, 1 << 20));
    int outLen = 0;
    ok = EVP_CipherUpdate(ctx.get(), data.data() + done, &outLen, data.data() + done, chunk) == 1;
    done += static_cast<size_t>(chunk);
  }
  if (!ok) throw Error(ErrorKind::Unsupported, "RC4 could not be applied (OpenSSL refused the key).");
}

}  // namespace jet::page
