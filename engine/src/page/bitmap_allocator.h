// First-fit allocator of fixed-size chunks inside page memory. One bitmap bit
// per chunk, 1 = free. A block's length is never recorded: the caller derives
// it from what the block stores and hands it back to free().
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "page/offset.h"

namespace tvt {

struct BitmapLayout {
  uint64_t word_count = 0;
  uint64_t size = 0;  // bitmap words followed by the chunk area

  static constexpr BitmapLayout of(uint64_t bytes, uint64_t chunk_size) {
    const uint64_t words = ceilDiv(ceilDiv(bytes, chunk_size), 64);
    return {words, words * 8 + words * 64 * chunk_size};
  }
};

template <uint32_t ChunkSize>
class BitmapAllocator {
 public:
  static constexpr uint32_t kChunkSize = ChunkSize;

  static constexpr BitmapLayout layout(uint64_t bytes) { return BitmapLayout::of(bytes, ChunkSize); }

  BitmapAllocator() = default;
  // Marks every chunk of the region at offset free.
  static BitmapAllocator init(uint8_t* base, uint32_t offset, const BitmapLayout& layout);

  // Page offset of the first of n consecutive free chunks, now taken; none
  // when no run fits. n = 0 takes nothing and never fails.
  std::optional<uint32_t> alloc(uint8_t* base, uint64_t n) { return n == 1 ? allocOne(base) : allocRun(base, n); }
  void free(uint8_t* base, uint32_t offset, uint64_t n) { n == 1 ? freeOne(base, offset) : freeRun(base, offset, n); }

  static constexpr uint64_t chunksFor(uint64_t bytes) { return ceilDiv(bytes, ChunkSize); }

  uint64_t chunkCount() const { return word_count_ * 64; }
  uint64_t chunkIndex(uint32_t offset) const { return (offset - chunks_offset_) / ChunkSize; }
  uint32_t chunkOffset(uint64_t index) const {
    return chunks_offset_ + static_cast<uint32_t>(index * ChunkSize);
  }
  // True when offset is the start of a chunk of this allocator.
  bool ownsChunkStart(uint32_t offset) const {
    return offset >= chunks_offset_ && (offset - chunks_offset_) % ChunkSize == 0 &&
           chunkIndex(offset) < chunkCount();
  }
  bool isFree(const uint8_t* base, uint64_t index) const {
    return (words(base)[index / 64] >> (index % 64)) & 1;
  }
  uint64_t freeChunks(const uint8_t* base) const;

 private:
  uint64_t* words(uint8_t* base) const { return reinterpret_cast<uint64_t*>(base + bitmap_offset_); }
  const uint64_t* words(const uint8_t* base) const {
    return reinterpret_cast<const uint64_t*>(base + bitmap_offset_);
  }
  // One chunk, the common case (a grapheme of up to four code points): the
  // lowest free bit of the first word that has one.
  std::optional<uint32_t> allocOne(uint8_t* base) {
    uint64_t* bitmap = words(base);
    while (full_words_ < word_count_ && bitmap[full_words_] == 0) ++full_words_;
    if (full_words_ == word_count_) return std::nullopt;
    uint64_t& word = bitmap[full_words_];
    const uint64_t first = full_words_ * 64 + static_cast<uint64_t>(std::countr_zero(word));
    word &= word - 1;
    return chunkOffset(first);
  }
  std::optional<uint32_t> allocRun(uint8_t* base, uint64_t n);
  void freeOne(uint8_t* base, uint32_t offset) {
    const uint64_t index = chunkIndex(offset);
    words(base)[index / 64] |= uint64_t{1} << (index % 64);
    if (index / 64 < full_words_) full_words_ = index / 64;
  }
  void freeRun(uint8_t* base, uint32_t offset, uint64_t n);
  std::optional<uint64_t> findRun(const uint64_t* bitmap, uint64_t n) const;
  std::optional<uint64_t> findLongRun(const uint64_t* bitmap, uint64_t n) const;
  void markRun(uint64_t* bitmap, uint64_t first, uint64_t n, bool free) const;

  uint64_t word_count_ = 0;
  // Words below this one have no free chunk: first-fit searches start here.
  uint64_t full_words_ = 0;
  uint32_t bitmap_offset_ = 0;
  uint32_t chunks_offset_ = 0;
};

using GraphemeAllocator = BitmapAllocator<16>;
using StringAllocator = BitmapAllocator<32>;

extern template class BitmapAllocator<16>;
extern template class BitmapAllocator<32>;

}  // namespace tvt
