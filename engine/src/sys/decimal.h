// Decimal digits of an unsigned number, written into a caller's buffer; shared
// by the log lines and the reply encoders so both spell numbers one way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tvt {

inline constexpr size_t kMaxDecimalDigits = 20;

inline std::string_view formatDecimal(uint64_t value, char (&digits)[kMaxDecimalDigits]) {
  size_t n = 0;
  do {
    digits[kMaxDecimalDigits - 1 - n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return std::string_view(digits + kMaxDecimalDigits - n, n);
}

}  // namespace tvt
