#include "ssh/keys/ec_curve.h"

#include <openssl/core_names.h>
#include <openssl/objects.h>

#include <array>

#include "ssh/keys/openssh_key_container.h"
#include "ssh/keys/pem_private_key.h"

namespace ssh::keys {
namespace {

constexpr std::string_view EC_BEGIN = "-----BEGIN EC PRIVATE KEY-----";
constexpr std::array<int, 3> SSH_CURVES = {NID_X9_62_prime256v1, NID_secp384r1, NID_secp521r1};
constexpr const char* WORKING_CURVES = "ECDSA keys on nistp256, nistp384 and nistp521 work";

}  // namespace

std::optional<KeyProblem> curve_problem(EVP_PKEY* key) {
  std::array<char, 80> name{};
  std::size_t length = 0;
  if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, name.data(), name.size(), &length) != 1) {
    return unsupported(std::string("the ECDSA key's curve is given by explicit parameters, not by name (") +
                       WORKING_CURVES + ")");
  }
  const int nid = OBJ_txt2nid(name.data());
  for (const int ssh_curve : SSH_CURVES) {
    if (nid == ssh_curve) return std::nullopt;
  }
  return unsupported("the ECDSA key is on the curve " + std::string(name.data()) +
                     ", which SSH does not sign with (" + WORKING_CURVES + ")");
}

std::optional<KeyProblem> pem_ec_curve_problem(const std::string& text, const std::string* passphrase) {
  if (text.size() > MAX_KEY_TEXT_BYTES || text.find(EC_BEGIN) == std::string::npos) return std::nullopt;
  const PemReading read = read_pem_private_key(text, passphrase);
  if (!read.key || EVP_PKEY_get_base_id(read.key.get()) != EVP_PKEY_EC) return std::nullopt;
  return curve_problem(read.key.get());
}

}  // namespace ssh::keys
