/*
 * Builds the texts of decoding errors, each wrapped as an AppError::Other. The type and value
 * errors share describe_found to name what was in the JSON, while the others work from a length, a
 * field name or a list of variants.
 */
#include "wire/decode/decode_error.h"

#include <charconv>
#include <string>

namespace wire {
namespace {

// Prints the shortest fixed notation that reads back as the same double. Without an exponent the
// longest results run to some 330 characters, which the buffer holds.
std::string float_text(double x) {
  char buf[400];
  const auto end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed).ptr;
  std::string text(buf, end);
  // Whole values come out without a point, so 3 becomes "3.0" and cannot be mistaken for an
  // integer in the message.
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

lib::AppError message(std::string text) { return lib::AppError::Other{std::move(text)}; }

}  // namespace

// Scalars other than strings are shown with their value; strings, arrays and objects only by kind,
// so their content stays out of the message.
std::string describe_found(const nlohmann::json& found) {
  switch (found.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return found.get<bool>() ? "boolean `true`" : "boolean `false`";
    // Unsigned and signed integers are read through their own types, because an unsigned value
    // above the int64 range would not survive the signed one.
    case nlohmann::json::value_t::number_unsigned: return "integer `" + std::to_string(found.get<std::uint64_t>()) + "`";
    case nlohmann::json::value_t::number_integer: return "integer `" + std::to_string(found.get<std::int64_t>()) + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + float_text(found.get<double>()) + "`";
    case nlohmann::json::value_t::string: return "string";
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    case nlohmann::json::value_t::binary: return "byte array";
    case nlohmann::json::value_t::discarded: break;
  }
  return "nothing";
}

lib::AppError invalid_type(const nlohmann::json& found, std::string_view expected) {
  return message("invalid type: " + describe_found(found) + ", expected " + std::string(expected));
}

lib::AppError invalid_value(const nlohmann::json& found, std::string_view expected) {
  return message("invalid value: " + describe_found(found) + ", expected " + std::string(expected));
}

lib::AppError invalid_length(std::size_t length, std::string_view expected) {
  return message("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

lib::AppError missing_field(std::string_view name) { return message("missing field `" + std::string(name) + "`"); }

// Built by appending to one string: GCC 12 warns (-Wrestrict, falsely) on
// `"literal" + std::string(...)` chains here once they are inlined.
lib::AppError unknown_variant(std::string_view name, std::initializer_list<std::string_view> variants,
                              bool quote_name) {
  std::string text = "unknown variant";
  // Without quote_name the name is left out and the text runs "unknown variant, expected ...".
  if (quote_name) text.append(" `").append(name).append("`");
  text += ", expected ";
  if (variants.size() == 0) {
    text += "there are no variants";
  } else {
    // One variant stands alone, two read "`terminal` or `home`", and three or more read "one of
    // `a`, `b`, `c`".
    if (variants.size() > 2) text += "one of ";
    const std::string_view separator = variants.size() == 2 ? " or " : ", ";
    for (auto it = variants.begin(); it != variants.end(); ++it) {
      if (it != variants.begin()) text += separator;
      text.append("`").append(*it).append("`");
    }
  }
  return message(std::move(text));
}

}  // namespace wire
