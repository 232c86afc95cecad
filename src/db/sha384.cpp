/*
 * Hashes the whole text in one OpenSSL call, turning failure or an unexpected digest length into a
 * Crypto error.
 */
#include "db/sha384.h"

#include <openssl/err.h>
#include <openssl/evp.h>

namespace db {

lib::Result<Sha384Digest> sha384(std::string_view text) {
  Sha384Digest digest{};
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha384(), nullptr) != 1 ||
      length != digest.size()) {
    char reason[256];
    // Cuts the message to fit the buffer, always null-terminated.
    ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
    return lib::AppError::Crypto{std::string("SHA-384 digest failed: ") + reason};
  }
  return digest;
}

}  // namespace db
