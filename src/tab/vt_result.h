#pragma once

#include <utility>
#include <variant>

#include "vt_error.h"

namespace tab {

// The outcome of one engine call: a value or the binding's error.
template <class T>
class VtResult {
 public:
  VtResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  VtResult(vt::VtError error) : state_(std::in_place_index<1>, error) {}

  bool ok() const { return state_.index() == 0; }
  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  const vt::VtError& error() const { return std::get<1>(state_); }
  // The value, or `fallback` when the call failed.
  T value_or(T fallback) const { return ok() ? value() : fallback; }

 private:
  std::variant<T, vt::VtError> state_;
};

template <>
class VtResult<void> {
 public:
  VtResult() = default;
  VtResult(vt::VtError error) : failed_(true), error_(error) {}

  bool ok() const { return !failed_; }
  const vt::VtError& error() const { return error_; }

 private:
  bool failed_ = false;
  vt::VtError error_;
};

}  // namespace tab
