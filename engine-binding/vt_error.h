#pragma once

#include <cstddef>
#include <string>

namespace vt {

// Error of an engine call made through the binding. The engine's result codes
// map onto it: -1 out of memory, -3 out of space, anything else invalid value.
struct VtError {
  enum class Kind { OutOfMemory, InvalidValue, OutOfSpace };

  Kind kind = Kind::InvalidValue;
  // Only meaningful for OutOfSpace: the length the engine asked for (0 when
  // the call reports none).
  std::size_t required = 0;

  static VtError out_of_memory() { return {Kind::OutOfMemory, 0}; }
  static VtError invalid_value() { return {Kind::InvalidValue, 0}; }
  static VtError out_of_space(std::size_t required) { return {Kind::OutOfSpace, required}; }

  friend bool operator==(const VtError&, const VtError&) = default;
};

// Diagnostic form: the variant name, with the needed length for OutOfSpace,
// e.g. "OutOfSpace { required: 4096 }".
std::string debug_string(const VtError& error);

}  // namespace vt
