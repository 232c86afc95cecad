#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "tvt/tvt.h"
#include "vt_error.h"

namespace vt {

// The outcome of one engine call made through the binding: a value or a
// VtError.
template <class T>
class VtResult {
 public:
  VtResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  VtResult(VtError error) : state_(std::in_place_index<1>, error) {}

  bool ok() const { return state_.index() == 0; }
  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const VtError& error() const { return std::get<1>(state_); }
  // The value, or `fallback` when the call failed.
  T value_or(T fallback) const { return ok() ? value() : std::move(fallback); }

 private:
  std::variant<T, VtError> state_;
};

template <>
class VtResult<void> {
 public:
  VtResult() = default;
  VtResult(VtError error) : error_(error) {}

  bool ok() const { return !error_.has_value(); }
  const VtError& error() const { return *error_; }

 private:
  std::optional<VtError> error_;
};

// The error an engine result code stands for: -1 out of memory, -3 out of
// space (needing `required`), anything else, -4 included, an invalid value.
VtError error_from(TvtResult code, std::size_t required = 0);

// 0 is success; every other code is the error error_from gives.
VtResult<void> check(TvtResult code);

// `value` when the call succeeded, else its error. Call the engine first
// and pass its code: argument order is unspecified, so a value filled by
// the same call would be copied before it is written.
template <class T>
VtResult<T> value_if(TvtResult code, T value) {
  if (code == TVT_SUCCESS) return value;
  return error_from(code);
}

// For getters of optional values: 0 gives the value; -1 and -3 their
// errors; every other code means the value is absent.
template <class T>
VtResult<std::optional<T>> optional_if(TvtResult code, T value) {
  if (code == TVT_SUCCESS) return std::optional<T>(std::move(value));
  if (code == TVT_OUT_OF_MEMORY || code == TVT_OUT_OF_SPACE) return error_from(code);
  return std::optional<T>();
}

// Appends what encode(buf, capacity, out_len) writes to out: first into the
// spare capacity, and when the engine answers out of space, once more into
// room grown to the length it asked for. On failure out is unchanged; a
// second out-of-space answer carries the newly reported length.
template <class Encode>
VtResult<void> append_encoded(std::vector<std::uint8_t>& out, Encode&& encode) {
  const std::size_t old_size = out.size();
  std::size_t len = 0;
  out.resize(out.capacity());
  TvtResult code = encode(out.data() + old_size, out.size() - old_size, &len);
  if (code == TVT_OUT_OF_SPACE) {
    out.resize(old_size + len);
    code = encode(out.data() + old_size, len, &len);
  }
  if (code != TVT_SUCCESS) {
    out.resize(old_size);
    return error_from(code, len);
  }
  out.resize(old_size + len);
  return {};
}

}  // namespace vt
