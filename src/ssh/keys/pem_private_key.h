#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>

namespace ssh::keys {

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using UniquePkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// A PEM private key text read by OpenSSL (PKCS#8, and the older RSA and EC
// forms), decrypted with `passphrase` when it is encrypted and one is given.
struct PemReading {
  UniquePkey key;  // none when the text gave none
  bool passphrase_asked = false;
};
PemReading read_pem_private_key(const std::string& text, const std::string* passphrase);

}  // namespace ssh::keys
