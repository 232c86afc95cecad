/*
 * Stores requests inline first and then in doubling blocks, which append() and operator[] locate
 * by the same subtraction walk. The list keeps no allocator, so free() has to be given the one
 * used for append().
 */
#include "osc/color_request.h"

namespace tvt::osc {

bool ColorRequestList::append(const Allocator* allocator, const ColorRequest& request) {
  if (len_ < kInline) {
    inline_[len_++] = request;
    return true;
  }
  // With 7 requests stored, index starts at 5; block 0 holds 4, so the new one lands in block 1 at
  // index 1.
  size_t index = len_ - kInline;
  size_t block = 0;
  while (index >= blockCapacity(block)) index -= blockCapacity(block++);
  if (block == blocks_) {
    if (!allocator || block == kMaxBlocks) return false;
    ColorRequest* data = allocator->allocArray<ColorRequest>(blockCapacity(block));
    if (!data) return false;
    blocks_data_[blocks_++] = data;
  }
  blocks_data_[block][index] = request;
  ++len_;
  return true;
}

// The index must be below size(); it is not checked here.
const ColorRequest& ColorRequestList::operator[](size_t index) const {
  if (index < kInline) return inline_[index];
  index -= kInline;
  size_t block = 0;
  while (index >= blockCapacity(block)) index -= blockCapacity(block++);
  return blocks_data_[block][index];
}

// Inline requests need no release, so a null allocator is fine while no block exists.
void ColorRequestList::free(const Allocator* allocator) {
  for (size_t block = 0; block < blocks_; ++block) {
    allocator->freeArray(blocks_data_[block], blockCapacity(block));
    blocks_data_[block] = nullptr;
  }
  blocks_ = 0;
  len_ = 0;
}

}  // namespace tvt::osc
