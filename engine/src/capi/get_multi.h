// The get_multi protocol shared by every keyed getter: run the single-key
// getter for each key in order with its own out-pointer and stop at the first
// failure.
//
//   return tvt::capi::getMulti(count, keys, outs, out_index,
//                              [&](TvtFooData key, void* out) { return fooGet(foo, key, out); });
#pragma once

#include <cstddef>

#include "tvt/common.h"

namespace tvt::capi {

// out_index (when not null) receives the index of the failing key, or count
// when every key succeeded. Null keys or outs are refused unless count is 0:
// an empty request reads neither array.
template <typename Key, typename Get>
TvtResult getMulti(size_t count, const Key* keys, void* const* outs, size_t* out_index, Get&& get) {
  if (count > 0 && (!keys || !outs)) {
    if (out_index) *out_index = 0;
    return TVT_INVALID_VALUE;
  }
  for (size_t i = 0; i < count; ++i) {
    TvtResult result = get(keys[i], outs[i]);
    if (result != TVT_SUCCESS) {
      if (out_index) *out_index = i;
      return result;
    }
  }
  if (out_index) *out_index = count;
  return TVT_SUCCESS;
}

}  // namespace tvt::capi
