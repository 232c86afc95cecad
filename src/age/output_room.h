#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "lib/result.h"

namespace age {

// Where a stream's output goes: asked for room for the next n bytes at the
// output's end, it hands that room back and the stream fills it in place, so
// every chunk is written once, where it stays. An error stops the stream.
using OutputRoom = std::function<lib::Result<std::span<std::uint8_t>>(std::size_t)>;

}  // namespace age
