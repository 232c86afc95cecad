// The OSC 8 link the cursor is writing: a heap copy of its id and uri, so it
// can be registered again in whichever page the cursor moves into. A retired
// link's buffers are taken over by the next one, so output that starts a link
// for every word allocates nothing once warm.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "sys/allocator.h"

namespace tvt {

struct HeapBytes {
  uint8_t* data = nullptr;
  size_t len = 0;
  size_t capacity = 0;

  std::span<const uint8_t> bytes() const { return {data, len}; }
};

struct CursorHyperlink {
  bool explicit_id = false;
  HeapBytes id;              // explicit ids only
  uint32_t implicit_id = 0;  // implicit ids only
  HeapBytes uri;

  // Null when out of memory; nothing stays allocated then. reuse, when not
  // null, is a retired link that becomes the new one (or is freed).
  static CursorHyperlink* create(const Allocator& allocator, std::span<const uint8_t> uri,
                                 const std::span<const uint8_t>* explicit_id, uint32_t implicit_id,
                                 CursorHyperlink* reuse = nullptr);
  static void destroy(const Allocator& allocator, CursorHyperlink* link);
};

}  // namespace tvt
