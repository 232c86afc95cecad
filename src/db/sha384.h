/*
 * Declares a one-shot SHA-384 hash returning 48 raw bytes.
 */
#pragma once

#include <array>
#include <string_view>

#include "lib/result.h"

namespace db {

using Sha384Digest = std::array<unsigned char, 48>;

lib::Result<Sha384Digest> sha384(std::string_view text);

}  // namespace db
