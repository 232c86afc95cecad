/*
 * Searches and updates the free bitmap for requests other than a single chunk, which the header
 * handles inline. allocRun finds a first-fit run through findRun or findLongRun and clears its
 * bits with markRun; freeRun sets them again. The object holds only counts and offsets, so the
 * caller passes the base of the same page memory to each of these calls. The searches start at
 * full_words_, which must never pass a word that has a free bit.
 */
#include "page/bitmap_allocator.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tvt {

namespace {

constexpr uint64_t kAllOnes = ~uint64_t{0};

// Bit p of the result is set when bits p .. p + n - 1 of word are all set
// (1 <= n <= 64); runs never cross the top of the word.
uint64_t runStarts(uint64_t word, uint64_t n) {
  // Each round doubles the run length a set bit vouches for, and the last shift adds the rest. For
  // n = 5, covered goes 1, 2, 4, then a shift by 1: 0b111110 becomes 0b011110, 0b000110 and
  // finally 0b000010, a run starting at bit 1.
  uint64_t starts = word;
  uint64_t covered = 1;
  while (covered * 2 <= n) {
    starts &= starts >> covered;
    covered *= 2;
  }
  if (covered < n) starts &= starts >> (n - covered);
  return starts;
}

}  // namespace

template <uint32_t ChunkSize>
BitmapAllocator<ChunkSize> BitmapAllocator<ChunkSize>::init(uint8_t* base, uint32_t offset,
                                                           const BitmapLayout& layout) {
  BitmapAllocator allocator;
  allocator.word_count_ = layout.word_count;
  allocator.bitmap_offset_ = offset;
  allocator.chunks_offset_ = offset + static_cast<uint32_t>(layout.word_count * 8);
  std::memset(base + offset, 0xFF, layout.word_count * 8);
  return allocator;
}

template <uint32_t ChunkSize>
std::optional<uint32_t> BitmapAllocator<ChunkSize>::allocRun(uint8_t* base, uint64_t n) {
  if (n == 0) return chunks_offset_;
  uint64_t* bitmap = words(base);
  while (full_words_ < word_count_ && bitmap[full_words_] == 0) ++full_words_;
  const std::optional<uint64_t> first = findRun(bitmap, n);
  if (!first) return std::nullopt;
  markRun(bitmap, *first, n, false);
  return chunkOffset(*first);
}

template <uint32_t ChunkSize>
void BitmapAllocator<ChunkSize>::freeRun(uint8_t* base, uint32_t offset, uint64_t n) {
  if (n == 0) return;
  markRun(words(base), chunkIndex(offset), n, true);
  // The freed chunks may lie below the search start; unless it moves back, later searches would
  // miss them.
  full_words_ = std::min(full_words_, chunkIndex(offset) / 64);
}

template <uint32_t ChunkSize>
uint64_t BitmapAllocator<ChunkSize>::freeChunks(const uint8_t* base) const {
  uint64_t count = 0;
  for (uint64_t w = 0; w < word_count_; ++w) count += std::popcount(words(base)[w]);
  return count;
}

template <uint32_t ChunkSize>
std::optional<uint64_t> BitmapAllocator<ChunkSize>::findRun(const uint64_t* bitmap, uint64_t n) const {
  if (n > 64) return findLongRun(bitmap, n);
  for (uint64_t w = full_words_; w < word_count_; ++w) {
    const uint64_t starts = runStarts(bitmap[w], n);
    if (starts != 0) return w * 64 + std::countr_zero(starts);
  }
  return std::nullopt;
}

// A run longer than a word starts in the free top bits of one word, spans
// whole free words and ends in the free bottom bits of the last one.
template <uint32_t ChunkSize>
std::optional<uint64_t> BitmapAllocator<ChunkSize>::findLongRun(const uint64_t* bitmap,
                                                               uint64_t n) const {
  uint64_t w = full_words_;
  while (w < word_count_) {
    const uint64_t top = std::countl_one(bitmap[w]);
    if (top == 0) {
      ++w;
      continue;
    }
    // n is over 64 and top at most 64, so at least one chunk is left. With n = 100 and top = 10,
    // 90 remain: one whole free word, then 26 low bits of the word after it.
    uint64_t remaining = n - top;
    uint64_t next = w + 1;
    bool fits = true;
    while (remaining > 64) {
      if (next >= word_count_ || bitmap[next] != kAllOnes) {
        fits = false;
        break;
      }
      remaining -= 64;
      ++next;
    }
    if (fits && next < word_count_ && static_cast<uint64_t>(std::countr_one(bitmap[next])) >= remaining) {
      return w * 64 + (64 - top);
    }
    if (next >= word_count_) return std::nullopt;
    // The words in between need no try of their own: a run starting later would need at least as
    // much of the blocking word.
    w = next;
  }
  return std::nullopt;
}

template <uint32_t ChunkSize>
void BitmapAllocator<ChunkSize>::markRun(uint64_t* bitmap, uint64_t first, uint64_t n, bool free) const {
  uint64_t index = first;
  uint64_t left = n;
  while (left > 0) {
    const uint64_t bit = index % 64;
    const uint64_t span = left < 64 - bit ? left : 64 - bit;
    // Shifting a 64-bit value by 64 is undefined, hence the case for a full word. A run of 10 from
    // index 60 takes bits 60 to 63 of one word, then bits 0 to 5 of the next.
    const uint64_t mask = (span == 64 ? kAllOnes : ((uint64_t{1} << span) - 1)) << bit;
    if (free) {
      bitmap[index / 64] |= mask;
    } else {
      bitmap[index / 64] &= ~mask;
    }
    index += span;
    left -= span;
  }
}

// The header declares these extern, so another chunk size needs a line both here and there.
template class BitmapAllocator<16>;
template class BitmapAllocator<32>;

}  // namespace tvt
