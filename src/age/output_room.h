#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "lib/result.h"

namespace age {

// Where a stream's output goes, piece by piece; an error stops the stream.
using OutputSink = std::function<lib::Result<void>(std::span<const std::uint8_t>)>;

}  // namespace age
