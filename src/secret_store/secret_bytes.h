#pragma once

#include <cstdint>
#include <vector>

#include "lib/wiping_allocator.h"

namespace secret_store {

// A secret's value, or any buffer that holds secrets in the clear.
using SecretBytes = std::vector<std::uint8_t, lib::WipingAllocator<std::uint8_t>>;

}  // namespace secret_store
