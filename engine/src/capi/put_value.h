// The out-pointer of a keyed getter: a null out is refused, anything else
// receives the value's bytes (out need not be aligned for T).
#pragma once

#include <cstring>

#include "tvt/common.h"

namespace tvt::capi {

template <typename T>
TvtResult putValue(void* out, const T& value) {
  if (!out) return TVT_INVALID_VALUE;
  std::memcpy(out, &value, sizeof(T));
  return TVT_SUCCESS;
}

}  // namespace tvt::capi
