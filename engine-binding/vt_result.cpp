/*
 * Maps engine codes to binding errors; check passes no length, so an out-of-space error from it
 * reports 0 required.
 */
#include "vt_result.h"

namespace vt {

VtError error_from(TvtResult code, std::size_t required) {
  switch (code) {
    case TVT_OUT_OF_MEMORY: return VtError::out_of_memory();
    case TVT_OUT_OF_SPACE: return VtError::out_of_space(required);
    default: return VtError::invalid_value();
  }
}

VtResult<void> check(TvtResult code) {
  if (code == TVT_SUCCESS) return {};
  return error_from(code);
}

}  // namespace vt
