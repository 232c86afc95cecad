// A value or an error, for engine code that returns errors as enum values.
// Shaped like std::expected so it can be swapped for it once the engine
// moves past C++20.
#pragma once

#include <cassert>
#include <utility>

namespace tvt {

template <typename E>
struct Unexpected {
  E error;
};

template <typename E>
constexpr Unexpected<E> fail(E error) {
  return Unexpected<E>{error};
}

template <typename T, typename E>
class [[nodiscard]] Expected {
 public:
  constexpr Expected(T value) : value_(std::move(value)), ok_(true) {}
  constexpr Expected(Unexpected<E> failure) : error_(failure.error), ok_(false) {}

  constexpr bool has_value() const { return ok_; }
  constexpr explicit operator bool() const { return ok_; }
  constexpr const T& value() const {
    assert(ok_);
    return value_;
  }
  constexpr T& value() {
    assert(ok_);
    return value_;
  }
  constexpr const T& operator*() const { return value(); }
  constexpr const T* operator->() const { return &value(); }
  constexpr E error() const {
    assert(!ok_);
    return error_;
  }

 private:
  T value_{};
  E error_{};
  bool ok_;
};

template <typename E>
class [[nodiscard]] Expected<void, E> {
 public:
  constexpr Expected() : ok_(true) {}
  constexpr Expected(Unexpected<E> failure) : error_(failure.error), ok_(false) {}

  constexpr bool has_value() const { return ok_; }
  constexpr explicit operator bool() const { return ok_; }
  constexpr E error() const {
    assert(!ok_);
    return error_;
  }

 private:
  E error_{};
  bool ok_;
};

}  // namespace tvt
