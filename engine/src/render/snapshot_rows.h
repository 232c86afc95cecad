// The snapshot's rows as a structure of arrays: raw row words, dirty flags,
// each row's cells and each row's grapheme arena, in one block with one
// capacity. The block grows geometrically and never shrinks; rows dropped by
// a smaller size give their cells and arenas back.
#pragma once

#include <cstdint>

#include "render/grapheme_arena.h"
#include "render/snapshot_cells.h"
#include "sys/allocator.h"

namespace tvt::render {

class SnapshotRows {
 public:
  uint16_t size() const { return len_; }
  uint64_t* raw() const { return raw_; }
  bool* dirty() const { return dirty_; }
  SnapshotCells* cells() const { return cells_; }
  GraphemeArena* arenas() const { return arenas_; }

  // Makes the array hold rows entries. New rows start with no cells, an
  // empty arena and their dirty flag set. False (nothing changed) when
  // growing fails.
  bool resize(const Allocator& allocator, uint16_t rows);
  void release(const Allocator& allocator);

 private:
  static size_t blockSize(uint32_t capacity);
  bool grow(const Allocator& allocator, uint16_t rows);
  void releaseRows(const Allocator& allocator, uint16_t from, uint16_t to);

  uint8_t* block_ = nullptr;
  uint64_t* raw_ = nullptr;
  SnapshotCells* cells_ = nullptr;
  GraphemeArena* arenas_ = nullptr;
  bool* dirty_ = nullptr;
  uint16_t len_ = 0;
  uint16_t capacity_ = 0;
};

}  // namespace tvt::render
