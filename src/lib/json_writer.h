#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lib {

// Writes compact JSON straight into one growing buffer, in the order the
// calls come: records come out with their keys in declared order and no
// intermediate tree is built. An absent optional value and a non-finite
// float are written as null; text that is not valid UTF-8 has its invalid
// sequences replaced by U+FFFD, so the output is always valid JSON.
class JsonWriter {
 public:
  JsonWriter() { out_.reserve(128); }

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view name);

  void null();
  void value(bool b);
  void value(std::string_view text);
  void value(const char* text) { value(std::string_view(text)); }
  void value(const std::string& text) { value(std::string_view(text)); }
  void value(double number);
  void value(std::integral auto number)
    requires(!std::same_as<decltype(number), bool>)
  {
    if constexpr (std::is_signed_v<decltype(number)>) {
      signed_value(number);
    } else {
      unsigned_value(number);
    }
  }
  // An array of the bytes' values: how blobs travel.
  void byte_array(std::span<const unsigned char> bytes);
  // A held JSON tree (object keys in the tree's own order).
  void value(const nlohmann::json& tree);
  template <class T>
  void value(const std::optional<T>& maybe) {
    if (maybe) {
      value(*maybe);
    } else {
      null();
    }
  }

  template <class T>
  void field(std::string_view name, const T& v) {
    key(name);
    value(v);
  }

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void signed_value(std::int64_t number);
  void unsigned_value(std::uint64_t number);

  std::string out_;
  bool need_comma_ = false;
};

}  // namespace lib
