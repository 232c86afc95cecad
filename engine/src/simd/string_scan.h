// Vector scans over the bodies of OSC and APC strings, so their content is
// handed on in runs instead of stepping the parser byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvt::simd {

// Leading bytes that stay OSC content: every byte from 0x20 up.
size_t oscContentLength(const uint8_t* in, size_t len);

// Leading bytes that stay APC content: below 0x80 except CAN, SUB and ESC.
size_t apcContentLength(const uint8_t* in, size_t len);

}  // namespace tvt::simd
