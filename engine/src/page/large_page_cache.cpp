#include "page/large_page_cache.h"

#include <sys/mman.h>

#include "page/page_layout.h"

namespace tvt {

uint8_t* LargePageCache::take(size_t len) {
  for (Kept** link = &kept_; *link; link = &(*link)->next) {
    Kept* kept = *link;
    if (kept->len != len) continue;
    *link = kept->next;
    kept_bytes_ -= len;
    *kept = Kept{};  // the header was the only non-zero part
    return reinterpret_cast<uint8_t*>(kept);
  }
  return nullptr;
}

void LargePageCache::give(uint8_t* buffer, size_t len, uint64_t budget) {
  Kept* kept = reinterpret_cast<Kept*>(buffer);
  kept->len = len;
  if (len > budget) {
    freeBuffer(buffer, len);
    return;
  }
  trim(budget - len);
  kept->next = kept_;
  kept_ = kept;
  kept_bytes_ += len;
}

void LargePageCache::trim(uint64_t budget) {
  // The oldest buffers go first: they are the least likely to be asked for.
  while (kept_bytes_ > budget) {
    Kept** link = &kept_;
    while ((*link)->next) link = &(*link)->next;
    Kept* oldest = *link;
    *link = nullptr;
    kept_bytes_ -= oldest->len;
    freeBuffer(reinterpret_cast<uint8_t*>(oldest), oldest->len);
  }
}

void LargePageCache::freeBuffer(uint8_t* buffer, size_t len) {
  // Buffers are whole 4096-byte pages of private memory: dropped pages read
  // as zeroes, which the allocator may overwrite as it likes.
  madvise(buffer, len, MADV_DONTNEED);
  allocator_.free(buffer, len, alignLog2(kPageAlignment));
}

}  // namespace tvt
