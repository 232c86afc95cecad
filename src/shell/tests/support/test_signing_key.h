/*
 * Makes a fresh Ed25519 key pair and a random key id for each object, then builds from them the
 * two base64 settings that update_signature_error takes. Both settings carry the object's own key
 * id, so a signature from one object is refused under the key of another. Text is base64 twice
 * over: the binary lines are encoded first, then the whole file around them.
 */
#pragma once
// A throwaway update-signing key that writes the signing tool's text files
// (minisign format), for tests of the updater's verification.
#include <sodium.h>

#include <string>
#include <string_view>

namespace shell::testing {

class TestSigningKey {
 public:
  TestSigningKey() {
    if (sodium_init() < 0) abort();
    crypto_sign_keypair(pk_, sk_);
    randombytes_buf(key_id_, sizeof key_id_);
  }

  // base64 of the public-key file, as the build setting holds it.
  std::string pubkey_setting() const {
    // Tag, key id and key make 2 + 8 + 32 = 42 bytes. The lengths are passed explicitly because
    // the binary parts may contain zero bytes.
    std::string raw = "Ed" + id() + std::string(reinterpret_cast<const char*>(pk_), sizeof pk_);
    return b64("untrusted comment: minisign public key\n" + b64(raw) + "\n");
  }

  // base64 of the signature file for `package`; `prehashed` signs its BLAKE2b-512 digest.
  std::string signature_setting(std::string_view package, bool prehashed = true,
                                std::string_view trusted = "timestamp:1 file:tolmo.AppImage") const {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    std::string_view message = package;
    if (prehashed) {
      crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(package.data()),
                         package.size(), nullptr, 0);
      message = std::string_view(reinterpret_cast<const char*>(digest), sizeof digest);
    }
    const std::string sig = sign(message);
    // The global signature covers the 64 raw signature bytes followed by the comment without its
    // "trusted comment: " prefix; the verifier must rebuild exactly this string.
    const std::string global = sign(sig + std::string(trusted));
    const std::string line = std::string(prehashed ? "ED" : "Ed") + id() + sig;
    return b64("untrusted comment: signature from minisign secret key\n" + b64(line) + "\ntrusted comment: " +
               std::string(trusted) + "\n" + b64(global) + "\n");
  }

  static std::string b64(const std::string& raw) {
    // The encoded length counts the terminating zero that sodium writes, so 3 raw bytes need 5
    // characters here and the resize below leaves 4.
    std::string out(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
  }

 private:
  std::string id() const { return std::string(reinterpret_cast<const char*>(key_id_), sizeof key_id_); }

  std::string sign(std::string_view message) const {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk_);
    return std::string(reinterpret_cast<const char*>(sig), sizeof sig);
  }

  unsigned char pk_[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk_[crypto_sign_SECRETKEYBYTES];
  unsigned char key_id_[8];
};

}  // namespace shell::testing
