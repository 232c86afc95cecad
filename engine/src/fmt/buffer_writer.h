// The buffer-filler protocol of the encoders and other entry points that
// write into a caller buffer: on success the written length is stored; when
// the buffer is too small the result is TVT_OUT_OF_SPACE and the stored
// length is the one needed, so the host can call again with enough room.
//
//   return tvt::fmt::fillBuffer(buf, capacity, out_len, [&](tvt::fmt::BufferWriter& w) {
//     w.write("\x1b[");
//     w.writeDecimal(mode);
//     return TVT_SUCCESS;
//   });
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tvt/common.h"

namespace tvt::fmt {

// Writes while there is room and keeps counting past the end, so one pass
// yields both the output and, when it does not fit, the length it needs.
class BufferWriter {
 public:
  BufferWriter(uint8_t* buf, size_t capacity) : buf_(buf), capacity_(buf ? capacity : 0) {}

  void write(std::string_view bytes);
  void writeByte(uint8_t byte);
  void writeDecimal(uint64_t value);

  // Bytes the output needs, whether or not they fitted.
  size_t required() const { return len_; }
  bool overflowed() const { return len_ > capacity_; }

 private:
  uint8_t* buf_;
  size_t capacity_;
  size_t len_ = 0;
};

// Runs write(BufferWriter&) -> TvtResult over the caller buffer. A null
// buffer counts as capacity 0; a null out_len is refused. A failure of write
// itself is returned as it is and out_len is left alone.
template <typename Write>
TvtResult fillBuffer(void* buf, size_t capacity, size_t* out_len, Write&& write) {
  if (!out_len) return TVT_INVALID_VALUE;
  BufferWriter writer(static_cast<uint8_t*>(buf), capacity);
  TvtResult result = write(writer);
  if (result != TVT_SUCCESS) return result;
  *out_len = writer.required();
  return writer.overflowed() ? TVT_OUT_OF_SPACE : TVT_SUCCESS;
}

}  // namespace tvt::fmt
