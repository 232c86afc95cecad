// The three output forms of the formatter.
#pragma once

#include <cstdint>

namespace tvt {

enum class Format : uint32_t { Plain = 0, Vt = 1, Html = 2 };

}  // namespace tvt
