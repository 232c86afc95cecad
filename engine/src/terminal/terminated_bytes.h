// A growable byte list holding text followed by one NUL, or nothing at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "page/expected.h"
#include "sys/allocator.h"

namespace tvt {

enum class TerminatedBytesError : uint8_t { OutOfMemory };

class TerminatedBytes {
 public:
  explicit TerminatedBytes(const Allocator& allocator) : allocator_(allocator) {}
  ~TerminatedBytes() { allocator_.free(data_, capacity_, 0); }
  TerminatedBytes(const TerminatedBytes&) = delete;
  TerminatedBytes& operator=(const TerminatedBytes&) = delete;

  // Empties the list, then holds bytes and a NUL; no bytes leave it empty
  // without a NUL. On failure the list is empty.
  Expected<void, TerminatedBytesError> assign(std::span<const uint8_t> bytes);

  bool empty() const { return len_ == 0; }
  // Including the NUL.
  size_t size() const { return len_; }
  std::string_view text() const {
    return len_ == 0 ? std::string_view{} : std::string_view(reinterpret_cast<const char*>(data_), len_ - 1);
  }

 private:
  Expected<void, TerminatedBytesError> reserve(size_t needed);

  Allocator allocator_;
  uint8_t* data_ = nullptr;
  size_t len_ = 0;
  size_t capacity_ = 0;
};

}  // namespace tvt
