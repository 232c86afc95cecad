// Helpers for the OSC tests: feeding whole strings and an allocator that
// counts what is outstanding and can be told to fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "osc/parser.h"
#include "tvt/allocator.h"

namespace tvt::testing {

// reset, next for every byte, end.
inline osc::Command* parseOsc(osc::Parser& parser, std::string_view bytes,
                              std::optional<uint8_t> terminator = 0x07) {
  parser.reset();
  for (char c : bytes) parser.next(static_cast<uint8_t>(c));
  return parser.end(terminator);
}

// Heap allocator that tracks outstanding bytes and refuses allocations once
// `allowed` of them have been granted (or at once with fail_all).
class BudgetAllocator {
 public:
  BudgetAllocator() : record_{this, &kVtable} {}

  const TvtAllocator* get() const { return &record_; }
  size_t outstanding() const { return outstanding_; }
  size_t allocations() const { return allocations_; }
  void failAll() { allowed_ = allocations_; }
  void allow(size_t more) { allowed_ = allocations_ + more; }

 private:
  static void* alloc(void* ctx, size_t len, uint8_t, uintptr_t) {
    auto* self = static_cast<BudgetAllocator*>(ctx);
    if (self->allowed_ && self->allocations_ >= *self->allowed_) return nullptr;
    void* ptr = std::malloc(len == 0 ? 1 : len);
    if (!ptr) return nullptr;
    ++self->allocations_;
    self->outstanding_ += len;
    return ptr;
  }
  static bool resize(void*, void*, size_t len, uint8_t, size_t new_len, uintptr_t) {
    return new_len <= len;
  }
  static void* remap(void*, void*, size_t, uint8_t, size_t, uintptr_t) { return nullptr; }
  static void release(void* ctx, void* ptr, size_t len, uint8_t, uintptr_t) {
    auto* self = static_cast<BudgetAllocator*>(ctx);
    self->outstanding_ -= len;
    std::free(ptr);
  }

  static constexpr TvtAllocatorVtable kVtable{alloc, resize, remap, release};
  TvtAllocator record_;
  size_t outstanding_ = 0;
  size_t allocations_ = 0;
  std::optional<size_t> allowed_;
};

}  // namespace tvt::testing
