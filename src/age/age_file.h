#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "age/encryptor.h"
#include "lib/result.h"

// Whole-buffer passphrase encryption in the age v1 format (binary form,
// one scrypt recipient), as backups and the sync document use it. Errors
// are AppError::Crypto; on failure no partial output is returned.
namespace age {

lib::Result<std::vector<std::uint8_t>> age_encrypt(std::span<const std::uint8_t> plaintext,
                                                   std::string_view passphrase, const EncryptOptions& options = {});

lib::Result<std::vector<std::uint8_t>> age_decrypt(std::span<const std::uint8_t> ciphertext,
                                                   std::string_view passphrase);

// True when `bytes` start with the age version line "age-encryption.org/v1"
// (so 21 bytes at least); the armored form does not count.
bool is_age_file(std::span<const std::uint8_t> bytes);

}  // namespace age
