// A growable byte buffer on the terminal's allocator with a hard length
// limit, for image data received or read from outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sys/allocator.h"

namespace tvt::kitty {

struct ByteBuffer {
  uint8_t* ptr = nullptr;
  size_t len = 0;
  size_t capacity = 0;

  enum class AppendError : uint8_t { TooLarge, OutOfMemory };

  // Appends all of bytes or nothing.
  bool append(const Allocator& allocator, std::string_view bytes, size_t limit, AppendError* error);
  // Gives up the spare capacity so the block is exactly len bytes long.
  bool shrinkToFit(const Allocator& allocator);
  void release(const Allocator& allocator);
};

}  // namespace tvt::kitty
