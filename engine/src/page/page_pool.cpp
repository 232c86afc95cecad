#include "page/page_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace tvt {

namespace {

// Each chunk starts with one memory page holding its header, so the buffers
// after it stay 4096-byte aligned.
constexpr size_t kHeaderSize = 4096;
constexpr size_t kMaxChunkBuffers = 64;

}  // namespace

bool PagePool::mapChunk(size_t buffers) {
  const size_t len = kHeaderSize + buffers * buffer_size_;
  void* memory = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return false;
  ++mappings_;
  Chunk* chunk = static_cast<Chunk*>(memory);
  chunk->next = chunks_;
  chunk->len = len;
  chunks_ = chunk;
  uint8_t* first = static_cast<uint8_t*>(memory) + kHeaderSize;
  for (size_t i = buffers; i-- > 0;) {
    FreeBuffer* buffer = reinterpret_cast<FreeBuffer*>(first + i * buffer_size_);
    buffer->next = free_;
    free_ = buffer;
  }
  free_count_ += buffers;
  next_chunk_ = std::min(buffers * 2, kMaxChunkBuffers);
  return true;
}

bool PagePool::reserve(size_t count) {
  while (free_count_ < count) {
    if (!mapChunk(std::max(count - free_count_, next_chunk_))) return false;
  }
  return true;
}

uint8_t* PagePool::take() {
  if (!free_ && !mapChunk(next_chunk_)) return nullptr;
  FreeBuffer* buffer = free_;
  free_ = buffer->next;
  --free_count_;
  buffer->next = nullptr;  // the link was the only non-zero word
  return reinterpret_cast<uint8_t*>(buffer);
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
}

}  // namespace tvt
