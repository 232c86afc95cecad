// Standard-size page buffers mapped directly from the operating system in
// chunks. Returned buffers (zeroed by the caller) go on a free list and are
// unmapped only with the pool. Buffers a caller's room covers lie in aligned
// huge pages: the first write to a fresh small memory page traps into the
// kernel, and a scrollback filling for the first time would otherwise take
// one trap per 4 KiB.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvt {

class PagePool {
 public:
  explicit PagePool(size_t buffer_size) : buffer_size_(buffer_size) {}
  ~PagePool() { release(); }
  PagePool(const PagePool&) = delete;
  PagePool& operator=(const PagePool&) = delete;

  size_t bufferSize() const { return buffer_size_; }

  // Makes sure count buffers can be taken without mapping memory; a chunk
  // mapped for them also holds the buffers room has space for.
  bool reserve(size_t count, uint64_t room = 0);
  // A zeroed buffer aligned to 4096 bytes, or null when nothing can be mapped.
  // room: bytes the caller may still add to its memory; a new chunk is
  // backed by huge pages only within it, as one write makes a whole huge
  // page resident.
  uint8_t* take(uint64_t room = 0);
  // buffer must be zeroed whole.
  void give(uint8_t* buffer);
  // Takes back a buffer whatever it holds, handing its memory back to the
  // operating system: it reads as zeroes and is resident again only once
  // written.
  void giveUnbacked(uint8_t* buffer);
  // Bytes of the buffers on the free list.
  uint64_t idleBytes() const { return uint64_t{free_count_} * buffer_size_; }
  void release();

  // Mappings made so far (they are never given back before release).
  size_t mappings() const { return mappings_; }

 private:
  struct FreeBuffer {
    FreeBuffer* next;
  };
  struct Chunk {
    Chunk* next;
    uint8_t* memory;  // the mapping, which this header ends
    size_t len;
  };

  bool mapChunk(size_t buffers, uint64_t room);
  void keepHugePagesWithin(const uint8_t* buffer, uint64_t room);

  size_t buffer_size_;
  Chunk* chunks_ = nullptr;
  FreeBuffer* free_ = nullptr;  // buffers given back
  size_t free_count_ = 0;
  uint8_t* fresh_ = nullptr;  // the newest chunk's buffers never taken
  size_t fresh_count_ = 0;
  uint8_t* huge_begin_ = nullptr;  // the newest chunk's huge page advice
  uint8_t* huge_end_ = nullptr;
  size_t next_chunk_ = 4;
  size_t mappings_ = 0;
};

}  // namespace tvt
