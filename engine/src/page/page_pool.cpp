#include "page/page_pool.h"

#include <sys/mman.h>

#include <algorithm>

namespace tvt {

namespace {

// Each chunk starts with one memory page holding its header, so the buffers
// after it stay 4096-byte aligned.
constexpr size_t kHeaderSize = 4096;
constexpr size_t kMaxChunkBuffers = 64;
constexpr size_t kHugePage = size_t{2} << 20;

size_t hugePagesUp(size_t len) { return (len + kHugePage - 1) / kHugePage * kHugePage; }

// len bytes starting on a huge page boundary, or null.
void* mapAligned(size_t len) {
  void* mapped = mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(mapped, aligned - start);
  const uintptr_t tail = start + kHugePage - aligned;
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + len), tail);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

bool PagePool::mapChunk(size_t buffers, uint64_t room) {
  // The chunk is rounded up to whole huge pages; the rest holds more buffers.
  const size_t len = hugePagesUp(kHeaderSize + buffers * buffer_size_);
  void* memory = mapAligned(len);
  if (memory == nullptr) return false;
  // Huge pages not wholly within room are left small: the advice is only
  // a request, the chunk works either way.
  const size_t huge_len = std::min<uint64_t>(len, room / kHugePage * kHugePage);
  if (huge_len > 0) madvise(memory, huge_len, MADV_HUGEPAGE);
  ++mappings_;
  Chunk* chunk = static_cast<Chunk*>(memory);
  chunk->next = chunks_;
  chunk->len = len;
  chunks_ = chunk;
  // Buffers are handed out in address order and never written before, so
  // mapping a chunk makes only its header resident.
  fresh_ = static_cast<uint8_t*>(memory) + kHeaderSize;
  fresh_count_ = (len - kHeaderSize) / buffer_size_;
  next_chunk_ = std::min(fresh_count_ * 2, kMaxChunkBuffers);
  return true;
}

bool PagePool::reserve(size_t count) {
  if (free_count_ + fresh_count_ >= count) return true;
  // A new chunk takes the place of the newest one's rest (it stays mapped).
  return mapChunk(std::max(count - free_count_, next_chunk_), 0);
}

uint8_t* PagePool::take(uint64_t room) {
  if (free_) {
    FreeBuffer* buffer = free_;
    free_ = buffer->next;
    --free_count_;
    buffer->next = nullptr;  // the link was the only non-zero word
    return reinterpret_cast<uint8_t*>(buffer);
  }
  if (fresh_count_ == 0 && !mapChunk(next_chunk_, room)) return nullptr;
  uint8_t* buffer = fresh_;
  fresh_ += buffer_size_;
  --fresh_count_;
  return buffer;
}

void PagePool::give(uint8_t* memory) {
  FreeBuffer* buffer = reinterpret_cast<FreeBuffer*>(memory);
  buffer->next = free_;
  free_ = buffer;
  ++free_count_;
}

void PagePool::giveUnbacked(uint8_t* memory) {
  madvise(memory, buffer_size_, MADV_DONTNEED);
  give(memory);
}

void PagePool::release() {
  while (chunks_) {
    Chunk* chunk = chunks_;
    chunks_ = chunk->next;
    munmap(chunk, chunk->len);
  }
  free_ = nullptr;
  free_count_ = 0;
  fresh_ = nullptr;
  fresh_count_ = 0;
}

}  // namespace tvt
