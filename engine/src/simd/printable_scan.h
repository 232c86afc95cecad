// Finding where a stretch of decoded code points stops being printable, so
// the stream hands it on as one run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvt::simd {

// Leading code points that are neither C0 controls nor DEL.
size_t printableLength(const uint32_t* cps, size_t len);

}  // namespace tvt::simd
