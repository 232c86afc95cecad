/*
 * Decodes the leaf values that records are built from: booleans, numbers, texts and maps of texts.
 * Each decoder tests the JSON kind first, because nlohmann's get throws on a mismatch, whereas
 * callers here expect an error in the Result.
 */
#include "wire/decode/decoder.h"

namespace wire {

lib::Result<bool> Decoder<bool>::decode(const Json& value) {
  if (!value.is_boolean()) return invalid_type(value, "a boolean");
  return value.get<bool>();
}

lib::Result<double> Decoder<double>::decode(const Json& value) {
  // Integers pass as well, so 80 decodes as 80.0.
  if (!value.is_number()) return invalid_type(value, "f64");
  return value.get<double>();
}

lib::Result<std::string> Decoder<std::string>::decode(const Json& value) {
  if (!value.is_string()) return invalid_type(value, "a string");
  return value.get<std::string>();
}

lib::Result<std::map<std::string, std::string>> Decoder<std::map<std::string, std::string>>::decode(
    const Json& value) {
  if (!value.is_object()) return invalid_type(value, "a map");
  std::map<std::string, std::string> out;
  for (auto it = value.begin(); it != value.end(); ++it) {
    auto text = Decoder<std::string>::decode(it.value());
    // One value that is not text fails the whole map.
    if (!text) return text.error();
    out.insert_or_assign(it.key(), std::move(text).value());
  }
  return out;
}

}  // namespace wire
