// Zeroed page buffers larger than the standard page size, kept after their
// page left the list so the next page of that size takes one instead of
// allocating, zeroing and (for the general allocator) mapping it again.
// Pages grow in steps of doubled budgets, so sizes repeat.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sys/allocator.h"

namespace tvt {

class LargePageCache {
 public:
  explicit LargePageCache(const Allocator& allocator) : allocator_(allocator) {}
  ~LargePageCache() { release(); }
  LargePageCache(const LargePageCache&) = delete;
  LargePageCache& operator=(const LargePageCache&) = delete;

  // A zeroed buffer of exactly len bytes, or null when none is kept.
  uint8_t* take(size_t len);
  // Keeps a zeroed buffer of len bytes while the kept bytes stay within
  // budget; otherwise frees it (or, to make room, older ones) to the
  // allocator.
  void give(uint8_t* buffer, size_t len, uint64_t budget);
  // Frees buffers until at most budget bytes are kept.
  void trim(uint64_t budget);
  void release() { trim(0); }
  // Gives a buffer of len bytes back to the allocator, its pages first back
  // to the system: a heap that keeps freed blocks would otherwise hold them
  // resident beside the pages that replaced them.
  void freeBuffer(uint8_t* buffer, size_t len);

  uint64_t keptBytes() const { return kept_bytes_; }

 private:
  struct Kept {
    Kept* next;
    size_t len;
  };

  Allocator allocator_;
  Kept* kept_ = nullptr;  // most recently given first
  uint64_t kept_bytes_ = 0;
};

}  // namespace tvt
