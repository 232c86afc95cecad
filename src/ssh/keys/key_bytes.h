#pragma once

#include <cstdint>
#include <vector>

#include "lib/wiping_allocator.h"

namespace ssh::keys {

// Bytes of a private key or of what protects it; wiped whenever the buffer
// is let go, growth included.
using KeyBytes = std::vector<std::uint8_t, lib::WipingAllocator<std::uint8_t>>;

}  // namespace ssh::keys
