/*
 * Return type holding either a value or an AppError, with implicit constructors so that a function
 * can return one or the other directly. Callers test ok() or the bool conversion before they use
 * value() or error(). The general form keeps a variant, while the void form keeps an optional
 * error that is empty on success.
 */
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "lib/app_error.h"

namespace lib {

// The outcome of a fallible backend operation: a value or an AppError.
template <class T>
class [[nodiscard]] Result {
  // With AppError as T, the value and error constructors would have the same signature.
  static_assert(!std::is_same_v<std::remove_cvref_t<T>, AppError>, "a Result cannot hold an AppError as its value");

 public:
  Result(const T& value) : state_(std::in_place_index<0>, value) {}
  Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(AppError error) : state_(std::in_place_index<1>, std::move(error)) {}
  // Lets `return AppError::Io{...};` work without naming AppError twice.
  template <class E>
    requires AppError::is_payload<E>
  Result(E&& error) : state_(std::in_place_index<1>, AppError(std::forward<E>(error))) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Throws std::bad_variant_access when the result holds an error.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }

  const AppError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, AppError> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(AppError error) : error_(std::move(error)) {}
  template <class E>
    requires AppError::is_payload<E>
  Result(E&& error) : error_(AppError(std::forward<E>(error))) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }

  // Requires a failed result: dereferencing the empty optional is undefined, where the general
  // form's error() throws.
  const AppError& error() const { return *error_; }

 private:
  std::optional<AppError> error_;
};

}  // namespace lib
