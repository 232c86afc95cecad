/*
 * Holds the number writing shared by the sinks and the memory handling of the allocating one. A
 * write that does not fit arrives in grow, which enlarges the buffer through reallocate and then
 * repeats the write; take uses the same reallocate to trim the buffer before giving it away.
 */
#include "formatter/sink.h"

#include "sys/decimal.h"

namespace tvt {

namespace {
constexpr size_t kFirstCapacity = 256;
}  // namespace

Expected<void, FormatError> Sink::writeDecimal(uint64_t value) {
  char digits[kMaxDecimalDigits];
  return write(formatDecimal(value, digits));
}

Expected<void, FormatError> GrowingSink::grow(Sink& sink, std::string_view bytes) {
  auto& self = static_cast<GrowingSink&>(sink);
  const size_t needed = self.len_ + bytes.size();
  // The sum wrapped round, so no buffer could hold the output.
  if (needed < self.len_) return fail(FormatError::OutOfMemory);
  // Doubling keeps repeated small writes cheap: 300 bytes into an empty sink try 256, then get
  // 512.
  size_t grown = self.capacity_ < kFirstCapacity ? kFirstCapacity : self.capacity_;
  while (grown < needed) {
    if (grown > SIZE_MAX / 2) {
      grown = needed;
      break;
    }
    grown *= 2;
  }
  if (!self.reallocate(grown)) return fail(FormatError::OutOfMemory);
  return self.write(bytes);
}

// Grows or shrinks in place when the allocator can, else moves the bytes to
// a new block.
bool GrowingSink::reallocate(size_t new_capacity) {
  if (buf_ && allocator_.resize(buf_, capacity_, 0, new_capacity)) {
    capacity_ = new_capacity;
    return true;
  }
  if (buf_) {
    if (void* moved = allocator_.remap(buf_, capacity_, 0, new_capacity)) {
      buf_ = static_cast<uint8_t*>(moved);
      capacity_ = new_capacity;
      return true;
    }
  }
  auto* fresh = static_cast<uint8_t*>(allocator_.alloc(new_capacity, 0));
  // The old buffer is still in place, so a failed growth loses no bytes.
  if (!fresh) return false;
  if (len_ != 0) std::memcpy(fresh, buf_, len_);
  allocator_.free(buf_, capacity_, 0);
  buf_ = fresh;
  capacity_ = new_capacity;
  return true;
}

Expected<GrowingSink::Output, FormatError> GrowingSink::take() {
  if (len_ == 0) {
    allocator_.free(buf_, capacity_, 0);
    buf_ = nullptr;
    capacity_ = 0;
    return Output{reinterpret_cast<uint8_t*>(~uintptr_t{0}), 0};
  }
  // The host gets only the length, so the capacity has to equal it when the block is released.
  if (len_ != capacity_ && !reallocate(len_)) return fail(FormatError::OutOfMemory);
  const Output out{buf_, len_};
  // Ownership has passed on; the destructor must not free the block.
  buf_ = nullptr;
  capacity_ = 0;
  len_ = 0;
  return out;
}

}  // namespace tvt
