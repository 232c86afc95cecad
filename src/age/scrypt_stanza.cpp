/*
 * Seals a file key under a passphrase into a scrypt stanza and opens such a stanza again. Both
 * directions get their key from wrapping_key, so the salt label and cost are applied the same way
 * on each side. On opening, the stanza's shape, salt and work factor are checked before the costly
 * derivation starts. Failures come back as an empty optional without a reason.
 */
#include "age/scrypt_stanza.h"

#include <sodium.h>

#include <string>

#include "age/base64_text.h"
#include "age/scrypt.h"

namespace age {
namespace {

// The AEAD appends its tag, so a 16-byte file key becomes the 32-byte body.
constexpr std::size_t kSealedKeySize = kFileKeySize + crypto_aead_chacha20poly1305_ietf_ABYTES;
// The file key is sealed once per derived key, so a zero nonce is safe.
constexpr std::array<std::uint8_t, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> kZeroNonce{};

std::optional<int> read_work_factor(const std::string& text) {
  // Two digits are enough for every value up to the limit; more is refused
  // without parsing, so no huge number is ever converted.
  if (text.empty() || text.size() > 2 || text[0] == '0') return std::nullopt;
  int value = 0;
  for (const char c : text) {
    // Only plain digits pass, so a sign or a hex prefix is refused rather than skipped.
    if (c < '0' || c > '9') return std::nullopt;
    // With at most two digits the value cannot exceed 99: "18" goes 0, 1, 18.
    value = value * 10 + (c - '0');
  }
  if (value > kMaxWorkFactor) return std::nullopt;
  return value;
}

// scrypt is salted with the fixed label followed by the stanza's 16 bytes. Changing the label or
// the order gives another key, and existing stanzas would no longer open.
std::optional<Key32> wrapping_key(std::span<const std::uint8_t> passphrase, const ScryptParams& params) {
  std::array<std::uint8_t, kScryptSaltLabel.size() + kScryptSaltSize> salt{};
  std::copy(kScryptSaltLabel.begin(), kScryptSaltLabel.end(), salt.begin());
  std::copy(params.salt.begin(), params.salt.end(), salt.begin() + kScryptSaltLabel.size());
  return scrypt_key(passphrase, salt, params.work_factor);
}

}  // namespace

std::optional<ScryptParams> read_scrypt_params(const Stanza& stanza) {
  if (stanza.type != kScryptType || stanza.args.size() != 2 || stanza.body.size() != kSealedKeySize) {
    return std::nullopt;
  }
  const auto salt = base64_decode(stanza.args[0]);
  const auto work_factor = read_work_factor(stanza.args[1]);
  if (!salt || salt->size() != kScryptSaltSize || !work_factor) return std::nullopt;
  ScryptParams params;
  std::copy(salt->begin(), salt->end(), params.salt.begin());
  params.work_factor = *work_factor;
  return params;
}

std::optional<Stanza> scrypt_wrap(const FileKey& file_key, std::span<const std::uint8_t> passphrase,
                                  int work_factor) {
  ScryptParams params;
  // A fresh salt gives each stanza its own key, which the fixed nonce depends on.
  randombytes_buf(params.salt.data(), params.salt.size());
  params.work_factor = work_factor;
  const auto key = wrapping_key(passphrase, params);
  if (!key) return std::nullopt;
  Stanza stanza{std::string(kScryptType), {base64_encode(params.salt), std::to_string(work_factor)}, {}};
  stanza.body.resize(kSealedKeySize);
  crypto_aead_chacha20poly1305_ietf_encrypt(stanza.body.data(), nullptr, file_key.data(), file_key.size(), nullptr,
                                            0, nullptr, kZeroNonce.data(), key->data());
  return stanza;
}

std::optional<FileKey> scrypt_unwrap(const Stanza& stanza, std::span<const std::uint8_t> passphrase) {
  const auto params = read_scrypt_params(stanza);
  if (!params) return std::nullopt;
  const auto key = wrapping_key(passphrase, *params);
  if (!key) return std::nullopt;
  FileKey file_key;
  // read_scrypt_params has fixed the body's size, so the opened text fits file_key exactly. A
  // nonzero result means the tag did not match: a wrong passphrase and an altered body look the
  // same.
  if (crypto_aead_chacha20poly1305_ietf_decrypt(file_key.data(), nullptr, nullptr, stanza.body.data(),
                                                stanza.body.size(), nullptr, 0, kZeroNonce.data(),
                                                key->data()) != 0) {
    return std::nullopt;
  }
  return file_key;
}

}  // namespace age
