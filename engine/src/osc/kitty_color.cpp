/*
 * Stores options in an array that append() enlarges when full and free() gives back; both must be
 * handed the same allocator.
 */
#include "osc/kitty_color.h"

#include <algorithm>
#include <cstring>

namespace tvt::osc {

bool KittyColorList::append(const Allocator* allocator, const KittyColorOption& option) {
  // An empty list starts at 8, then 16, 32. A failed allocation leaves the old array and length
  // intact.
  if (len_ == cap_) {
    if (!allocator) return false;
    const size_t new_cap = std::max<size_t>(cap_ * 2, 8);
    auto* bigger = allocator->allocArray<KittyColorOption>(new_cap);
    if (!bigger) return false;
    if (len_) std::memcpy(bigger, items_, len_ * sizeof(KittyColorOption));
    allocator->freeArray(items_, cap_);
    items_ = bigger;
    cap_ = new_cap;
  }
  items_[len_++] = option;
  return true;
}

void KittyColorList::free(const Allocator* allocator) {
  if (items_) allocator->freeArray(items_, cap_);
  items_ = nullptr;
  len_ = 0;
  cap_ = 0;
}

}  // namespace tvt::osc
