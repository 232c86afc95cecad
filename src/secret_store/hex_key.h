#pragma once

#include <string_view>

#include "lib/result.h"
#include "secret_store/secret_bytes.h"

namespace secret_store {

// Hexadecimal text to bytes, two digits per byte, high nibble first, either
// case. Fails (AppError::Crypto) with "Odd number of digits" or "Invalid
// character {c} at position {i}".
lib::Result<SecretBytes> decode_hex(std::string_view hex);

}  // namespace secret_store
