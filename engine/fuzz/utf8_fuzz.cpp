// The vector UTF-8 decoder on every target the CPU runs must match the plain
// sequence-by-sequence decode.
#include <hwy/targets.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "simd/utf8.h"
#include "simd/utf8_sequence.h"

namespace {

std::vector<uint32_t> plainDecode(const uint8_t* data, size_t size) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < size;) {
    const tvt::simd::DecodedSequence s = tvt::simd::decodeSequence(data + i, size - i);
    out.push_back(s.codepoint);
    // Each length must be at least 1, even for malformed bytes, or this loop never ends.
    i += s.length;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint32_t> expected = plainDecode(data, size);
  std::vector<uint32_t> got(size);
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    // Room for one code point per input byte, the most there can be; the second resize cuts to the
    // returned count, so a wrong count also fails the comparison.
    got.resize(size);
    got.resize(tvt::simd::decodeUtf8Replacing(data, size, got.data()));
    if (got != expected) __builtin_trap();
  }
  // Zero lifts the override, so the next input again starts from the CPU's detected targets.
  hwy::SetSupportedTargetsForTest(0);
  return 0;
}
