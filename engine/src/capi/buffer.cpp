/*
 * Appends bytes to a caller's buffer and goes on counting once it is full, so len_ ends as the
 * length the whole output needs.
 */
#include "capi/buffer.h"

#include <cstring>

namespace tvt::capi {

void BufferWriter::write(std::string_view bytes) {
  if (bytes.empty()) return;
  if (len_ < capacity_) {
    size_t room = capacity_ - len_;
    std::memcpy(buf_ + len_, bytes.data(), bytes.size() < room ? bytes.size() : room);
  }
  len_ += bytes.size();
}

void BufferWriter::writeByte(uint8_t byte) {
  if (len_ < capacity_) buf_[len_] = byte;
  ++len_;
}

void BufferWriter::writeDecimal(uint64_t value) {
  char digits[20];
  size_t n = 0;
  do {
    // Digits fill the array from its end; the do loop gives zero one digit.
    digits[sizeof(digits) - 1 - n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  write(std::string_view(digits + sizeof(digits) - n, n));
}

}  // namespace tvt::capi
