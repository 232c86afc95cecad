// Payload capture of the OSC parser: a fixed 2048-byte buffer, or for the few
// numbers with large payloads a growable buffer with a hard cap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "sys/allocator.h"

namespace tvt::osc {

class Capture {
 public:
  static constexpr size_t kFixedCapacity = 2048;

  Capture() = default;
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  void startFixed();
  // Asks for a growable buffer of kFixedCapacity bytes that may grow up to
  // limit bytes. False (and nothing started) when the allocation fails.
  bool startGrowable(const Allocator& allocator, size_t limit);

  // False when the byte does not fit: fixed buffer full, growable buffer at
  // its cap or out of memory.
  bool append(uint8_t byte);

  std::span<char> bytes() { return {data_, len_}; }
  size_t size() const { return len_; }
  bool growable() const { return allocator_ != nullptr; }

  // Frees the growable buffer, if any, and forgets the content.
  void release();

 private:
  bool grow();

  char* data_ = fixed_;
  size_t len_ = 0;
  size_t cap_ = kFixedCapacity;
  size_t limit_ = kFixedCapacity;
  const Allocator* allocator_ = nullptr;  // set only for a growable buffer
  char fixed_[kFixedCapacity];
};

}  // namespace tvt::osc
