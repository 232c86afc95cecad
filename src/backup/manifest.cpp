/*
 * Turns a Manifest into JSON text and back. Reading accepts an object or a four-element array and
 * passes the values of both shapes to from_values, so the same type checks hold for either form.
 * Nothing here compares the format number with MANIFEST_FORMAT, so a parsed manifest may carry a
 * newer one.
 */
#include "backup/manifest.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace backup {
namespace {

using nlohmann::ordered_json;

lib::AppError invalid(const std::string& why) { return lib::AppError::Other{"invalid backup manifest: " + why}; }

// The four values, from an object's keys or an array's places.
lib::Result<Manifest> from_values(const ordered_json& format, const ordered_json& version, const ordered_json& secrets,
                                  const ordered_json& files) {
  // The range is checked before the narrowing below, which would otherwise turn 4294967297 into 1.
  // Negative and fractional numbers are not unsigned in this library and fail as well.
  if (!format.is_number_unsigned() || format.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return invalid("format must be an unsigned 32-bit integer");
  }
  if (!version.is_string()) return invalid("app_version must be a string");
  if (!secrets.is_boolean()) return invalid("has_secrets must be a boolean");
  if (!files.is_array()) return invalid("files must be an array of strings");
  Manifest manifest{format.get<std::uint32_t>(), version.get<std::string>(), secrets.get<bool>(), {}};
  for (const auto& name : files) {
    if (!name.is_string()) return invalid("files must be an array of strings");
    manifest.files.push_back(name.get<std::string>());
  }
  return manifest;
}

}  // namespace

std::string manifest_json(const Manifest& manifest) {
  // The ordered type keeps insertion order; the library's default type would sort the keys.
  ordered_json json;
  json["format"] = manifest.format;
  json["app_version"] = manifest.app_version;
  json["has_secrets"] = manifest.has_secrets;
  json["files"] = manifest.files;
  return json.dump(2);
}

lib::Result<Manifest> parse_manifest(std::string_view text) {
  // With exceptions turned off, malformed text gives a discarded value instead of a throw.
  const ordered_json json = ordered_json::parse(text, nullptr, false);
  if (json.is_discarded()) return invalid("not valid JSON");
  if (json.is_array()) {
    if (json.size() != 4) return invalid("expected 4 values, found " + std::to_string(json.size()));
    return from_values(json[0], json[1], json[2], json[3]);
  }
  if (!json.is_object()) return invalid("expected an object");
  // Presence comes first because operator[] on a const object must not be given a missing key.
  for (const char* key : {"format", "app_version", "has_secrets", "files"}) {
    if (!json.contains(key)) return invalid(std::string("missing field `") + key + "`");
  }
  return from_values(json["format"], json["app_version"], json["has_secrets"], json["files"]);
}

}  // namespace backup
