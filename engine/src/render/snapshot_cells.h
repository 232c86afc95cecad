// One snapshot row's cells as a structure of arrays: the raw cell words, the
// grapheme slices and the styles, in one block with one capacity. Only the
// raw words are always current; a slice or style is meaningful only where the
// raw word says the cell has one.
#pragma once

#include <cstdint>

#include "page/style.h"
#include "render/grapheme_arena.h"
#include "sys/allocator.h"

namespace tvt::render {

class SnapshotCells {
 public:
  uint64_t* raw() const { return raw_; }
  GraphemeSlice* graphemes() const { return graphemes_; }
  Style* styles() const { return styles_; }
  uint16_t size() const { return len_; }
  void setSize(uint16_t len) { len_ = len; }

  // Room for cols cells, growing from c to c + c/2 + 4 until it fits. The
  // content is not kept: the caller copies the whole row afterwards.
  bool reserve(const Allocator& allocator, uint16_t cols);
  void release(const Allocator& allocator);

 private:
  static size_t blockSize(uint32_t capacity);

  uint8_t* block_ = nullptr;
  uint64_t* raw_ = nullptr;
  GraphemeSlice* graphemes_ = nullptr;
  Style* styles_ = nullptr;
  uint16_t len_ = 0;
  uint16_t capacity_ = 0;
};

}  // namespace tvt::render
