/*
 * Puts a bookkeeping layer between a TvtAllocator record and the engine's default heap. The vtable
 * functions recover their CountingAllocator from ctx, and resize, remap and free compare the
 * caller's length and alignment with live_ before the heap is touched. A mismatch goes to misuse_
 * and the call stops there, so the ledger keeps matching the heap.
 */
#include "support/test_allocator.h"

#include "sys/allocator.h"

namespace tvt::testing {
namespace {

const TvtAllocator& heap() { return tvt::defaultAllocator(); }

CountingAllocator& self(void* ctx) { return *static_cast<CountingAllocator*>(ctx); }

}  // namespace

const TvtAllocatorVtable CountingAllocator::kVtable{doAlloc, doResize, doRemap, doFree};

// The record carries this, so the object must stay at its address while the record is in use.
CountingAllocator::CountingAllocator() : record_{this, &kVtable} {}

size_t CountingAllocator::liveBytes() const {
  size_t total = 0;
  for (const auto& [ptr, block] : live_) total += block.len;
  return total;
}

bool CountingAllocator::checkLive(const char* op, void* ptr, size_t len, uint8_t alignment) {
  auto it = live_.find(ptr);
  if (it == live_.end()) {
    misuse_.push_back(std::string(op) + " of a block that is not live");
    return false;
  }
  if (it->second.len != len || it->second.alignment != alignment) {
    misuse_.push_back(std::string(op) + " with length " + std::to_string(len) + " alignment " +
                      std::to_string(alignment) + ", block has length " +
                      std::to_string(it->second.len) + " alignment " +
                      std::to_string(it->second.alignment));
    return false;
  }
  return true;
}

void* CountingAllocator::doAlloc(void* ctx, size_t len, uint8_t alignment, uintptr_t ra) {
  CountingAllocator& a = self(ctx);
  // Counting first makes the numbering start at 1 and includes refused calls: with
  // FailingAllocator(3), calls 1 and 2 pass, 3 gets null and 4 passes.
  if (a.shouldFail(++a.allocations_)) {
    ++a.failures_;
    return nullptr;
  }
  void* ptr = heap().vtable->alloc(heap().ctx, len, alignment, ra);
  if (ptr) a.live_[ptr] = Block{len, alignment};
  return ptr;
}

bool CountingAllocator::doResize(void* ctx, void* ptr, size_t len, uint8_t alignment,
                                 size_t new_len, uintptr_t ra) {
  CountingAllocator& a = self(ctx);
  if (!a.checkLive("resize", ptr, len, alignment)) return false;
  // After a refusal the ledger keeps the old length, which the caller must still use to free the
  // block.
  if (!heap().vtable->resize(heap().ctx, ptr, len, alignment, new_len, ra)) return false;
  a.live_[ptr].len = new_len;
  return true;
}

void* CountingAllocator::doRemap(void* ctx, void* ptr, size_t len, uint8_t alignment,
                                 size_t new_len, uintptr_t ra) {
  CountingAllocator& a = self(ctx);
  if (!a.checkLive("remap", ptr, len, alignment)) return nullptr;
  void* moved = heap().vtable->remap(heap().ctx, ptr, len, alignment, new_len, ra);
  if (!moved) return nullptr;
  // Erase comes before insert because moved may equal ptr; the other order would delete the new
  // entry.
  a.live_.erase(ptr);
  a.live_[moved] = Block{new_len, alignment};
  return moved;
}

void CountingAllocator::doFree(void* ctx, void* ptr, size_t len, uint8_t alignment,
                               uintptr_t ra) {
  CountingAllocator& a = self(ctx);
  // Counted before the check, so frees() includes mismatched calls.
  ++a.frees_;
  if (!a.checkLive("free", ptr, len, alignment)) return;
  a.live_.erase(ptr);
  heap().vtable->free(heap().ctx, ptr, len, alignment, ra);
}

}  // namespace tvt::testing
