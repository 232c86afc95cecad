/* The optional host allocator every engine object is created with. */
#ifndef TVT_ALLOCATOR_H
#define TVT_ALLOCATOR_H

#include "tvt/common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* alignment is the base-2 logarithm of the alignment in bytes. */
typedef struct TvtAllocatorVtable {
  void *(*alloc)(void *ctx, size_t len, uint8_t alignment, uintptr_t return_address);
  bool (*resize)(void *ctx, void *ptr, size_t len, uint8_t alignment, size_t new_len,
                 uintptr_t return_address);
  void *(*remap)(void *ctx, void *ptr, size_t len, uint8_t alignment, size_t new_len,
                 uintptr_t return_address);
  void (*free)(void *ctx, void *ptr, size_t len, uint8_t alignment, uintptr_t return_address);
} TvtAllocatorVtable;

typedef struct TvtAllocator {
  void *ctx;
  const TvtAllocatorVtable *vtable;
} TvtAllocator;

/* len bytes with byte alignment; null allocator = C heap. len 0 returns an
 * all-ones placeholder that must not be dereferenced. */
TVT_API void *tvt_alloc(const TvtAllocator *allocator, size_t len);
/* Releases a block from tvt_alloc or a buffer an entry point handed out. */
TVT_API void tvt_free(const TvtAllocator *allocator, void *ptr, size_t len);

#ifdef __cplusplus
}
#endif

#endif
