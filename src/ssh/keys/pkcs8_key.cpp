#include "ssh/keys/pkcs8_key.h"

#include <sodium.h>

#include <array>

#include "ssh/keys/ec_curve.h"
#include "ssh/keys/key_bytes.h"
#include "ssh/keys/openssh_key_container.h"
#include "ssh/keys/pem_private_key.h"
#include "ssh/keys/ssh_wire.h"

namespace ssh::keys {
namespace {

constexpr std::string_view PLAIN_BEGIN = "-----BEGIN PRIVATE KEY-----";
constexpr std::string_view ENCRYPTED_BEGIN = "-----BEGIN ENCRYPTED PRIVATE KEY-----";
constexpr std::size_t ED25519_BYTES = 32;

// OpenSSH's form of an Ed25519 key: the public blob, and a private section
// of check numbers, type, public key, seed and public key, an empty comment
// and padding to 8 bytes.
lib::SecretString ed25519_openssh_text(std::span<const std::uint8_t> seed, std::span<const std::uint8_t> pub) {
  KeyBytes public_blob;
  put_string(public_blob, "ssh-ed25519");
  put_string(public_blob, pub);
  KeyBytes secret(seed.begin(), seed.end());
  secret.insert(secret.end(), pub.begin(), pub.end());
  KeyBytes section;
  const std::uint32_t check = randombytes_random();
  put_u32(section, check);
  put_u32(section, check);
  section.insert(section.end(), public_blob.begin(), public_blob.end());
  put_string(section, secret);
  put_string(section, std::string_view());
  for (std::uint8_t pad = 1; section.size() % 8 != 0; ++pad) section.push_back(pad);
  return openssh_key_text(public_blob, section);
}

std::variant<std::optional<lib::SecretString>, KeyProblem> convert_ed25519(EVP_PKEY* key) {
  KeyBytes seed(ED25519_BYTES);
  std::array<std::uint8_t, ED25519_BYTES> pub{};
  std::size_t seed_length = seed.size();
  std::size_t pub_length = pub.size();
  if (EVP_PKEY_get_raw_private_key(key, seed.data(), &seed_length) != 1 ||
      EVP_PKEY_get_raw_public_key(key, pub.data(), &pub_length) != 1 || seed_length != ED25519_BYTES ||
      pub_length != ED25519_BYTES) {
    return not_a_key("the Ed25519 key in PKCS#8 form is damaged");
  }
  return std::optional<lib::SecretString>(ed25519_openssh_text(seed, pub));
}

}  // namespace

bool is_pkcs8_key_text(std::string_view text) {
  return text.find(PLAIN_BEGIN) != std::string_view::npos || text.find(ENCRYPTED_BEGIN) != std::string_view::npos;
}

Pkcs8Reading read_pkcs8_key(const std::string& text, const std::string* passphrase) {
  if (text.size() > MAX_KEY_TEXT_BYTES) return not_a_key("the key text is too long for a private key");
  const PemReading read = read_pem_private_key(text, passphrase);
  if (!read.key) {
    if (read.passphrase_asked) return passphrase == nullptr ? needs_passphrase() : wrong_passphrase();
    return not_a_key("the PKCS#8 private key text is damaged");
  }
  switch (EVP_PKEY_get_base_id(read.key.get())) {
    case EVP_PKEY_ED25519:
      return convert_ed25519(read.key.get());
    case EVP_PKEY_EC:
      if (auto problem = curve_problem(read.key.get())) return std::move(*problem);
      return std::optional<lib::SecretString>();
    case EVP_PKEY_RSA:
      return std::optional<lib::SecretString>();
    default:
      return unsupported("the PKCS#8 key is of a type Tolmo cannot log in with (RSA, ECDSA and Ed25519 work)");
  }
}

}  // namespace ssh::keys
