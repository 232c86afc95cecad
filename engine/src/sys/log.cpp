/*
 * Collects one log message in a fixed buffer and hands it to the callback each time the buffer
 * fills and when the line is destroyed.
 */
#include "sys/log.h"

#include <cstring>

#include "sys/decimal.h"

namespace tvt::log {

void Line::append(std::string_view text) {
  while (!text.empty()) {
    size_t room = kPieceSize - fill_;
    size_t n = text.size() < room ? text.size() : room;
    std::memcpy(buf_ + fill_, text.data(), n);
    fill_ += n;
    text.remove_prefix(n);
    if (fill_ == kPieceSize) flush();
  }
}

void Line::appendUnsigned(uint64_t value) {
  char digits[kMaxDecimalDigits];
  append(formatDecimal(value, digits));
}

void Line::appendSigned(int64_t value) {
  if (value < 0) {
    append('-');
    // Negated as unsigned, so the smallest int64_t yields 2^63 without signed overflow.
    appendUnsigned(0 - static_cast<uint64_t>(value));
  } else {
    appendUnsigned(static_cast<uint64_t>(value));
  }
}

void Line::appendHex(uint64_t value) {
  static constexpr char kHex[] = "0123456789abcdef";
  char digits[16];
  size_t n = 0;
  do {
    // Filled from the end: 0x1b stores 'b', then '1' before it; 0 still gives one digit.
    digits[sizeof(digits) - 1 - n++] = kHex[value & 0xf];
    value >>= 4;
  } while (value != 0);
  append(std::string_view(digits + sizeof(digits) - n, n));
}

void Line::flush() {
  if (fill_ == 0) return;
  TvtLogFn fn = sys::logFn();
  if (fn) {
    fn(sys::userdata(), static_cast<uint32_t>(level_),
       reinterpret_cast<const uint8_t*>(scope_.data()), scope_.size(),
       reinterpret_cast<const uint8_t*>(buf_), fill_);
  }
  // Reset even with no callback, or append would find no room and loop forever.
  fill_ = 0;
}

}  // namespace tvt::log
