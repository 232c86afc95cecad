#include "vt_encode_buffer.h"

namespace vt {

namespace {

// Runs the call over the spare room after `length`. The vector is sized to
// its capacity for the call so the room is addressable, then cut back to
// what was written (or to `length` on failure).
TvtResult encode_into_spare(std::vector<std::uint8_t>& buffer, std::size_t length, const EncodeCall& call,
                            std::size_t* written) {
  buffer.resize(buffer.capacity());
  const TvtResult code = call.encode(call.context, buffer.data() + length, buffer.size() - length, written);
  buffer.resize(code == TVT_SUCCESS ? length + *written : length);
  return code;
}

}  // namespace

VtResult<void> encode_appending(std::vector<std::uint8_t>& buffer, const EncodeCall& call) {
  const std::size_t length = buffer.size();
  std::size_t written = 0;
  TvtResult code = encode_into_spare(buffer, length, call, &written);
  if (code == TVT_OUT_OF_SPACE) {
    buffer.reserve(length + written);
    code = encode_into_spare(buffer, length, call, &written);
    if (code == TVT_OUT_OF_SPACE) return VtError::out_of_space(written);
  }
  return check(code);
}

}  // namespace vt
