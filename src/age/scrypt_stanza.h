#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "age/age_format.h"
#include "age/age_header.h"
#include "age/secret_bytes.h"

// The passphrase recipient: a stanza "-> scrypt <salt> <log2 N>" whose body
// is the file key sealed with a key derived from the passphrase.
namespace age {

using FileKey = SecretKey<kFileKeySize>;

struct ScryptParams {
  std::array<std::uint8_t, kScryptSaltSize> salt{};
  int work_factor = 0;
};

// The salt and work factor of a scrypt stanza, checked strictly: two
// arguments, a 16-byte salt, a decimal work factor without leading zeros
// from 1 to kMaxWorkFactor, and a 32-byte body. Nothing is derived here, so
// an oversized work factor is refused before any memory is taken.
std::optional<ScryptParams> read_scrypt_params(const Stanza& stanza);

// A new stanza sealing `file_key` under `passphrase` with a fresh salt.
// nullopt when the key derivation fails.
std::optional<Stanza> scrypt_wrap(const FileKey& file_key, std::span<const std::uint8_t> passphrase,
                                  int work_factor);

// The file key of a scrypt stanza; nullopt for a malformed stanza, a
// refused work factor, a failed derivation or a wrong passphrase alike.
std::optional<FileKey> scrypt_unwrap(const Stanza& stanza, std::span<const std::uint8_t> passphrase);

}  // namespace age
