/*
 * Renders an error as diagnostic text, adding the requested length for OutOfSpace alone.
 */
#include "vt_error.h"

namespace vt {

std::string debug_string(const VtError& error) {
  switch (error.kind) {
    case VtError::Kind::OutOfMemory:
      return "OutOfMemory";
    case VtError::Kind::InvalidValue:
      return "InvalidValue";
    case VtError::Kind::OutOfSpace:
      return "OutOfSpace { required: " + std::to_string(error.required) + " }";
  }
  // Reached only when kind holds a value outside the enum.
  return "InvalidValue";
}

}  // namespace vt
