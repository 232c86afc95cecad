/*
 * Keeps the tab stops as bits, in an inline array and, past its end, in a heap block. Reads and
 * writes of single columns go through byteOf, which gives null beyond the width. The heap length
 * is never stored but derived from cols_, so cols_ and heap_ must change together.
 */
#include "terminal/tabstops.h"

#include <cstring>

namespace tvt {

namespace {
size_t heapBytesFor(uint64_t cols) {
  // Rounds up to whole bytes: 520 columns need (8 + 7) / 8 = 1 byte, 521 need 2.
  return cols > Tabstops::kInlineColumns ? static_cast<size_t>((cols - Tabstops::kInlineColumns + 7) / 8) : 0;
}
}  // namespace

Tabstops& Tabstops::operator=(Tabstops&& other) noexcept {
  // On self-assignment deinit would free the very block that takeFrom then keeps.
  if (this != &other) {
    deinit();
    takeFrom(other);
  }
  return *this;
}

void Tabstops::takeFrom(Tabstops& other) {
  allocator_ = other.allocator_;
  cols_ = other.cols_;
  inline_ = other.inline_;
  heap_ = other.heap_;
  // The source gives up its block, so its destructor does not free it a second time.
  other.heap_ = nullptr;
  other.cols_ = 0;
}

Expected<Tabstops, TabstopsError> Tabstops::init(const Allocator& allocator, uint64_t cols) {
  Tabstops stops;
  stops.allocator_ = allocator;
  if (const size_t len = heapBytesFor(cols); len > 0) {
    stops.heap_ = static_cast<uint8_t*>(allocator.alloc(len, 0));
    if (!stops.heap_) return fail(TabstopsError::OutOfMemory);
  }
  // The width must be set before reset, because set ignores columns at or beyond cols_.
  stops.cols_ = cols;
  stops.reset();
  return stops;
}

void Tabstops::deinit() {
  // Must run before cols_ is cleared, since heapLen is computed from it.
  allocator_.free(heap_, heapLen(), 0);
  heap_ = nullptr;
  cols_ = 0;
  inline_ = {};
}

size_t Tabstops::heapLen() const { return heapBytesFor(cols_); }

uint8_t* Tabstops::byteOf(uint64_t col) {
  return const_cast<uint8_t*>(static_cast<const Tabstops*>(this)->byteOf(col));
}

const uint8_t* Tabstops::byteOf(uint64_t col) const {
  if (col >= cols_) return nullptr;
  if (col < kInlineColumns) return &inline_[col / 8];
  return &heap_[(col - kInlineColumns) / 8];
}

bool Tabstops::get(uint64_t col) const {
  const uint8_t* byte = byteOf(col);
  return byte && ((*byte >> (col % 8)) & 1);
}

void Tabstops::set(uint64_t col) {
  if (uint8_t* byte = byteOf(col)) *byte = static_cast<uint8_t>(*byte | (1u << (col % 8)));
}

void Tabstops::unset(uint64_t col) {
  if (uint8_t* byte = byteOf(col)) *byte = static_cast<uint8_t>(*byte & ~(1u << (col % 8)));
}

void Tabstops::clearAll() {
  inline_ = {};
  if (heap_) std::memset(heap_, 0, heapLen());
}

void Tabstops::reset() {
  clearAll();
  // With no columns, cols_ - 1 below would wrap around to a huge bound.
  if (cols_ < 2) return;
  // The last column gets no stop: 17 columns have one at 8 but not at 16.
  for (uint64_t col = kInterval; col < cols_ - 1; col += kInterval) set(col);
}

}  // namespace tvt
