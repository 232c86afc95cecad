#include "page/page_pool.h"

#include <sys/mman.h>

#include <algorithm>

namespace tvt {

namespace {

// Each chunk ends with one memory page holding its header, after the
// buffers, which keeps them 4096-byte aligned.
constexpr size_t kHeaderSize = 4096;
constexpr size_t kMaxChunkBuffers = 64;
constexpr size_t kHugePage = size_t{2} << 20;

// len bytes mapped so that the byte at offset boundary starts a huge page, or
// null.
uint8_t* mapWithHugeBoundaryAt(size_t len, size_t boundary) {
  void* mapped = mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + boundary + kHugePage - 1) / kHugePage * kHugePage - boundary;
  if (aligned > start) munmap(mapped, aligned - start);
  const uintptr_t tail = start + kHugePage - aligned;
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + len), tail);
  return reinterpret_cast<uint8_t*>(aligned);
}

}  // namespace

bool PagePool::mapChunk(size_t buffers, uint64_t room) {
  const size_t buffers_len = buffers * buffer_size_;
  const size_t len = buffers_len + kHeaderSize;
  // The pool's first buffer stays in small pages, so a terminal whose output
  // fits one page holds only what it wrote; the buffers after it start on a
  // huge page boundary.
  const size_t lead = chunks_ == nullptr ? buffer_size_ : 0;
  uint8_t* memory = mapWithHugeBoundaryAt(len, lead);
  if (memory == nullptr) return false;
  // Huge pages are asked for only where buffers lie that the room lets the
  // caller take: one write makes a whole huge page resident, and a huge page
  // reaching past them would hold memory nothing uses. The advice is only a
  // request; the chunk works either way.
  const uint64_t usable = std::min<uint64_t>(buffers_len, room);
  const size_t huge_len = usable > lead ? (usable - lead) / kHugePage * kHugePage : 0;
  if (huge_len > 0) madvise(memory + lead, huge_len, MADV_HUGEPAGE);
  huge_begin_ = memory + lead;
  huge_end_ = huge_begin_ + huge_len;
  ++mappings_;
  Chunk* chunk = reinterpret_cast<Chunk*>(memory + buffers_len);
  chunk->next = chunks_;
  chunk->memory = memory;
  chunk->len = len;
  chunks_ = chunk;
  // Buffers are handed out in address order and never written before, so
  // mapping a chunk makes only its header resident.
  fresh_ = memory;
  fresh_count_ = buffers;
  next_chunk_ = std::min(buffers * 2, kMaxChunkBuffers);
  return true;
}

bool PagePool::reserve(size_t count, uint64_t room) {
  if (free_count_ + fresh_count_ >= count) return true;
  // A new chunk takes the place of the newest one's rest (it stays mapped).
  // It holds every buffer the room has space for (up to a chunk's most), so
  // a scrollback filling for the first time lies in one run of huge pages.
  const size_t for_room = std::min<uint64_t>(room / buffer_size_, kMaxChunkBuffers);
  return mapChunk(std::max({count - free_count_, next_chunk_, for_room}), room);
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
  keepHugePagesWithin(buffer, room);
  return buffer;
}

// Writing a buffer makes the whole huge page its end lies in resident. The
// room was judged when the chunk was mapped; when what is left of it no
// longer covers that page's rest (larger pages took its place meanwhile),
// the pages from there on stay small.
void PagePool::keepHugePagesWithin(const uint8_t* buffer, uint64_t room) {
  const uintptr_t end = reinterpret_cast<uintptr_t>(buffer) + buffer_size_;
  uint8_t* huge_page = reinterpret_cast<uint8_t*>((end - 1) / kHugePage * kHugePage);
  if (huge_page < huge_begin_ || huge_page >= huge_end_) return;
  const uint64_t rest = reinterpret_cast<uintptr_t>(huge_page) + kHugePage - end;
  if (room >= buffer_size_ + rest) return;
  madvise(huge_page, static_cast<size_t>(huge_end_ - huge_page), MADV_NOHUGEPAGE);
  huge_end_ = huge_page;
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
    munmap(chunk->memory, chunk->len);
  }
  free_ = nullptr;
  free_count_ = 0;
  fresh_ = nullptr;
  fresh_count_ = 0;
  huge_begin_ = huge_end_ = nullptr;
  next_chunk_ = 4;
}

}  // namespace tvt
