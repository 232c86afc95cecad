// The new/free pair every C object follows: allocate through the host's
// allocator (or the default), remember it, and release through it.
//
//   struct TvtFoo { Foo foo; tvt::Allocator allocator; };
//   TvtResult tvt_foo_new(const TvtAllocator* a, TvtFoo** out) { return createObject(a, out); }
//   void tvt_foo_free(TvtFoo* foo) { destroyObject(foo); }
#pragma once

#include "sys/allocator.h"
#include "tvt/common.h"

namespace tvt::capi {

// T is default-constructible and has a tvt::Allocator member `allocator`.
template <typename T>
TvtResult createObject(const TvtAllocator* allocator, T** out) {
  if (!out) return TVT_INVALID_VALUE;
  Allocator alloc(allocator);
  T* obj = alloc.create<T>();
  if (!obj) return TVT_OUT_OF_MEMORY;
  obj->allocator = alloc;
  *out = obj;
  return TVT_SUCCESS;
}

// A null object is ignored.
template <typename T>
void destroyObject(T* obj) {
  if (!obj) return;
  Allocator alloc = obj->allocator;
  alloc.destroy(obj);
}

}  // namespace tvt::capi
