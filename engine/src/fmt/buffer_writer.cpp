/*
 * Copies the part of each write that fits and adds its full size to the length regardless.
 */
#include "fmt/buffer_writer.h"

#include "sys/decimal.h"

#include <cstring>

namespace tvt::fmt {

void BufferWriter::write(std::string_view bytes) {
  if (bytes.empty()) return;
  // Past capacity the unsigned subtraction below would wrap, so a full buffer skips the copy.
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
  char digits[kMaxDecimalDigits];
  write(formatDecimal(value, digits));
}

}  // namespace tvt::fmt
