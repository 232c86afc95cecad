#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "wire/decode/decode_error.h"
#include "lib/result.h"

// Decoding of JSON argument values into backend types. Each decodable type
// has a Decoder specialisation; decoders read only the value and keep nothing.
namespace wire {

using Json = nlohmann::json;

template <class T>
struct Decoder;

template <class T>
lib::Result<T> decode(const Json& value) {
  return Decoder<T>::decode(value);
}

// The width's name as a reader names it: u8, u16, ..., i64.
template <std::integral T>
constexpr std::string_view integer_name() {
  if constexpr (std::is_signed_v<T>) {
    switch (sizeof(T)) {
      case 1: return "i8";
      case 2: return "i16";
      case 4: return "i32";
      default: return "i64";
    }
  } else {
    switch (sizeof(T)) {
      case 1: return "u8";
      case 2: return "u16";
      case 4: return "u32";
      default: return "u64";
    }
  }
}

// JSON integers within the width; fractions and other types are refused.
template <std::integral T>
  requires(!std::same_as<T, bool>)
struct Decoder<T> {
  static lib::Result<T> decode(const Json& value) {
    constexpr auto name = integer_name<T>();
    if (value.is_number_unsigned()) {
      const auto n = value.get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return invalid_value(value, name);
      return static_cast<T>(n);
    }
    if (value.is_number_integer()) {
      const auto n = value.get<std::int64_t>();
      if constexpr (std::is_signed_v<T>) {
        if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) return invalid_value(value, name);
      } else {
        if (n < 0 || static_cast<std::uint64_t>(n) > std::numeric_limits<T>::max()) return invalid_value(value, name);
      }
      return static_cast<T>(n);
    }
    return invalid_type(value, name);
  }
};

template <>
struct Decoder<bool> {
  static lib::Result<bool> decode(const Json& value);
};

template <>
struct Decoder<double> {
  static lib::Result<double> decode(const Json& value);
};

template <>
struct Decoder<std::string> {
  static lib::Result<std::string> decode(const Json& value);
};

// Any value, held as it came.
template <>
struct Decoder<Json> {
  static lib::Result<Json> decode(const Json& value) { return value; }
};

// Null is none; anything else decodes as T.
template <class T>
struct Decoder<std::optional<T>> {
  static lib::Result<std::optional<T>> decode(const Json& value) {
    if (value.is_null()) return std::optional<T>();
    auto inner = Decoder<T>::decode(value);
    if (!inner) return inner.error();
    return std::optional<T>(std::move(inner).value());
  }
};

template <class T>
struct Decoder<std::vector<T>> {
  static lib::Result<std::vector<T>> decode(const Json& value) {
    if (!value.is_array()) return invalid_type(value, "a sequence");
    std::vector<T> out;
    out.reserve(value.size());
    for (const auto& element : value) {
      auto item = Decoder<T>::decode(element);
      if (!item) return item.error();
      out.push_back(std::move(item).value());
    }
    return out;
  }
};

// An object of text values, e.g. the keybindings map.
template <>
struct Decoder<std::map<std::string, std::string>> {
  static lib::Result<std::map<std::string, std::string>> decode(const Json& value);
};

}  // namespace wire
