// Fixed-size items handed out from blocks obtained through the allocator;
// returned items go on a free list and blocks are released only with the
// pool, so a steady workload stops allocating once warmed up.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include "sys/allocator.h"

namespace tvt {

template <typename T>
class ObjectPool {
 public:
  explicit ObjectPool(const Allocator& allocator) : allocator_(allocator) {}
  ~ObjectPool() { release(); }
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  // Makes sure count items can be taken without allocating.
  bool reserve(size_t count) {
    while (free_count_ < count) {
      if (!addBlock(count - free_count_)) return false;
    }
    return true;
  }

  // A default-constructed item, or null when no memory can be had.
  T* take() {
    if (!free_ && !addBlock(next_block_)) return nullptr;
    Slot* slot = free_;
    free_ = slot->next;
    --free_count_;
    return new (slot) T();
  }

  void give(T* item) {
    item->~T();
    Slot* slot = reinterpret_cast<Slot*>(item);
    slot->next = free_;
    free_ = slot;
    ++free_count_;
  }

  // Frees every block; items still out become invalid.
  void release() {
    while (blocks_) {
      Block* block = blocks_;
      blocks_ = block->next;
      allocator_.free(block, blockBytes(block->count), alignLog2(kAlign));
    }
    free_ = nullptr;
    free_count_ = 0;
  }

 private:
  union Slot {
    Slot* next;
    alignas(T) unsigned char storage[sizeof(T)];
  };
  struct Block {
    Block* next;
    size_t count;
  };
  static constexpr size_t kAlign = std::max(alignof(Slot), alignof(Block));
  static constexpr size_t kHeader = (sizeof(Block) + alignof(Slot) - 1) / alignof(Slot) * alignof(Slot);

  static size_t blockBytes(size_t count) { return kHeader + count * sizeof(Slot); }

  bool addBlock(size_t count) {
    void* memory = allocator_.alloc(blockBytes(count), alignLog2(kAlign));
    if (!memory) return false;
    Block* block = static_cast<Block*>(memory);
    block->next = blocks_;
    block->count = count;
    blocks_ = block;
    Slot* slots = reinterpret_cast<Slot*>(static_cast<unsigned char*>(memory) + kHeader);
    for (size_t i = 0; i < count; ++i) {
      slots[i].next = free_;
      free_ = &slots[i];
    }
    free_count_ += count;
    next_block_ = std::min<size_t>(count * 2, kMaxBlock);
    return true;
  }

  static constexpr size_t kMaxBlock = 1024;

  Allocator allocator_;
  Block* blocks_ = nullptr;
  Slot* free_ = nullptr;
  size_t free_count_ = 0;
  size_t next_block_ = 8;
};

}  // namespace tvt
