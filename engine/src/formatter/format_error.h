// Why a formatter output call stopped.
#pragma once

#include <cstdint>

namespace tvt {

// OutOfSpace: the caller's buffer is full. OutOfMemory: the growing buffer
// could not grow. InvalidSelection: the selection names a page or a cell
// the active screen no longer has.
enum class FormatError : uint8_t { OutOfSpace, OutOfMemory, InvalidSelection };

}  // namespace tvt
