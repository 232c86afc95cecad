// Host allocators for fault-injection tests. CountingAllocator forwards to the
// C heap and keeps a ledger of live blocks, so a test can check that an object
// released everything and that every free, resize and remap named a live
// block with the length and alignment it was made with. FailingAllocator
// refuses exactly the Nth allocation (1-based), then works again.
//
//   tvt::testing::FailingAllocator alloc(3);
//   EXPECT_EQ(tvt_foo_new(alloc.get(), &foo), TVT_OUT_OF_MEMORY);
//   EXPECT_EQ(alloc.liveBlocks(), 0u);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tvt/allocator.h"

namespace tvt::testing {

class CountingAllocator {
 public:
  CountingAllocator();
  virtual ~CountingAllocator() = default;
  CountingAllocator(const CountingAllocator&) = delete;
  CountingAllocator& operator=(const CountingAllocator&) = delete;

  const TvtAllocator* get() const { return &record_; }

  size_t allocations() const { return allocations_; }  // alloc calls, failed ones included
  size_t frees() const { return frees_; }
  size_t failures() const { return failures_; }
  size_t liveBlocks() const { return live_.size(); }
  size_t liveBytes() const;
  // One line per call that did not match a live block.
  const std::vector<std::string>& misuse() const { return misuse_; }

 protected:
  // Asked before each allocation, numbered from 1.
  virtual bool shouldFail(size_t) const { return false; }

 private:
  struct Block {
    size_t len;
    uint8_t alignment;
  };

  static void* doAlloc(void* ctx, size_t len, uint8_t alignment, uintptr_t);
  static bool doResize(void* ctx, void* ptr, size_t len, uint8_t alignment, size_t new_len,
                       uintptr_t);
  static void* doRemap(void* ctx, void* ptr, size_t len, uint8_t alignment, size_t new_len,
                       uintptr_t);
  static void doFree(void* ctx, void* ptr, size_t len, uint8_t alignment, uintptr_t);

  bool checkLive(const char* op, void* ptr, size_t len, uint8_t alignment);

  static const TvtAllocatorVtable kVtable;
  TvtAllocator record_;
  std::unordered_map<void*, Block> live_;
  std::vector<std::string> misuse_;
  size_t allocations_ = 0;
  size_t frees_ = 0;
  size_t failures_ = 0;
};

class FailingAllocator : public CountingAllocator {
 public:
  explicit FailingAllocator(size_t fail_at) : fail_at_(fail_at) {}

 protected:
  bool shouldFail(size_t n) const override { return n == fail_at_; }

 private:
  size_t fail_at_;
};

}  // namespace tvt::testing
