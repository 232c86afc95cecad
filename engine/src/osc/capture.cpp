/*
 * Collects payload bytes in the object's own array or in an allocated buffer that grows on demand.
 * Both start functions first release what was held, and append() then works the same way on either
 * kind. Growth can move the data, so views taken from bytes() do not survive a later append().
 */
#include "osc/capture.h"

#include <algorithm>
#include <cstring>

namespace tvt::osc {

void Capture::startFixed() {
  release();
}

bool Capture::startGrowable(const Allocator& allocator, size_t limit) {
  release();
  char* data = allocator.allocArray<char>(kFixedCapacity);
  if (!data) return false;
  data_ = data;
  cap_ = kFixedCapacity;
  // Keeps cap_ <= limit_ even when the caller asks for less than the starting size.
  limit_ = std::max(limit, kFixedCapacity);
  allocator_ = &allocator;
  return true;
}

bool Capture::append(uint8_t byte) {
  if (len_ == cap_ && !grow()) return false;
  data_[len_++] = static_cast<char>(byte);
  return true;
}

// Doubles the buffer up to the cap; reaching the cap counts as out of memory.
bool Capture::grow() {
  if (!allocator_ || cap_ >= limit_) return false;
  // With a limit of 5000 the capacity goes 2048, 4096, 5000.
  const size_t new_cap = std::min(cap_ * 2, limit_);
  if (allocator_->resize(data_, cap_, 0, new_cap)) {
    cap_ = new_cap;
    return true;
  }
  char* bigger = allocator_->allocArray<char>(new_cap);
  if (!bigger) return false;
  std::memcpy(bigger, data_, len_);
  // Freed only after the copy, so a failed allocation above leaves the content intact.
  allocator_->freeArray(data_, cap_);
  data_ = bigger;
  cap_ = new_cap;
  return true;
}

void Capture::release() {
  if (allocator_) allocator_->freeArray(data_, cap_);
  data_ = fixed_;
  len_ = 0;
  cap_ = kFixedCapacity;
  limit_ = kFixedCapacity;
  allocator_ = nullptr;
}

}  // namespace tvt::osc
