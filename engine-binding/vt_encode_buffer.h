#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "tvt/tvt.h"
#include "vt_result.h"

namespace vt {

// One call of an engine encoder into a caller buffer (buffer, capacity, out
// length), as the key and mouse encoders take it.
struct EncodeCall {
  void* context;
  TvtResult (*encode)(void* context, std::uint8_t* out, std::size_t capacity, std::size_t* out_len);
};

// Appends an encoding to `buffer`: the encoder writes into the room between
// the buffer's length and its capacity; when the engine asks for more, the
// buffer grows to hold what it asked for and the call is made once more. A
// second shortfall is OutOfSpace with the newly asked length. On every
// failure the buffer keeps its length.
VtResult<void> encode_appending(std::vector<std::uint8_t>& buffer, const EncodeCall& call);

// The same for any callable(out, capacity, out_len) -> TvtResult.
template <class Fn>
VtResult<void> encode_appending(std::vector<std::uint8_t>& buffer, Fn&& fn) {
  using Callable = std::remove_reference_t<Fn>;
  const EncodeCall call{const_cast<void*>(static_cast<const void*>(&fn)),
                        [](void* context, std::uint8_t* out, std::size_t capacity, std::size_t* out_len) {
                          return (*static_cast<Callable*>(context))(out, capacity, out_len);
                        }};
  return encode_appending(buffer, call);
}

}  // namespace vt
