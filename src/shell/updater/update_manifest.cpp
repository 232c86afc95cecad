/*
 * Turns manifest text into an UpdateRelease for one platform, and orders versions. A valid version
 * and a package with url and signature are required, while date and notes may be missing and are
 * then left empty.
 */
#include "shell/updater/update_manifest.h"

#include <nlohmann/json.hpp>

#include <tuple>

namespace shell {

std::optional<UpdateRelease> parse_update_manifest(std::string_view text, std::string_view platform,
                                                   std::string& error) {
  // With exceptions turned off, a syntax error gives a discarded value instead of throwing.
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "the release manifest is not a JSON object";
    return std::nullopt;
  }
  UpdateRelease r;
  const auto version = doc.find("version");
  // A version that is missing or not a string becomes empty text and is left for parse_version to
  // refuse. One leading "v" is dropped, so "v0.8.0" is kept as "0.8.0".
  r.version_text = version != doc.end() && version->is_string() ? version->get<std::string>() : "";
  if (r.version_text.starts_with('v')) r.version_text.erase(0, 1);
  if (!parse_version(r.version_text, r.version)) {
    error = "the release manifest has no valid version";
    return std::nullopt;
  }
  const auto text_field = [&doc](const char* key) {
    const auto it = doc.find(key);
    return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  r.date = text_field("pub_date");
  r.body = text_field("notes");
  const auto platforms = doc.find("platforms");
  const nlohmann::json* entry = nullptr;
  if (platforms != doc.end() && platforms->is_object() && platforms->contains(platform)) {
    entry = &platforms->at(std::string(platform));
  }
  // The order matters: at() throws for a missing key, so contains() has to come before the type
  // checks.
  if (!entry || !entry->is_object() || !entry->contains("url") || !entry->contains("signature") ||
      !entry->at("url").is_string() || !entry->at("signature").is_string()) {
    error = "the release manifest has no package for " + std::string(platform);
    return std::nullopt;
  }
  r.url = entry->at("url").get<std::string>();
  r.signature = entry->at("signature").get<std::string>();
  return r;
}

bool is_newer(const Version& candidate, const Version& current) {
  // Tuples compare from left to right, so minor counts only when major is equal, and patch only
  // when both are.
  return std::tie(candidate.major, candidate.minor, candidate.patch) >
         std::tie(current.major, current.minor, current.patch);
}

// The result is looked up as a key under "platforms", so it must match the manifest's spelling
// exactly.
std::string update_platform() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}

}  // namespace shell
