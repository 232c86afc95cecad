#pragma once

#include <cstdint>
#include <span>

#include "lib/result.h"

namespace tab {

// Where a tab's writer thread puts the program's input.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual lib::Result<void> write(std::span<const std::uint8_t> bytes) = 0;
  virtual lib::Result<void> flush() = 0;
};

}  // namespace tab
