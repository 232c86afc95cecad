/*
 * Filters ETag values in two steps: etag_header refuses unfit bytes, then strong_etag refuses tags
 * that cannot serve as a condition.
 */
#include "sync/etag.h"

namespace webdav {

std::optional<std::string> etag_header(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7e)) return std::nullopt;
  }
  return std::string(value);
}

std::optional<std::string> strong_etag(const std::optional<std::string>& etag) {
  // W/"a" is refused, "a" passes.
  if (!etag || etag->empty() || etag->starts_with("W/")) return std::nullopt;
  return etag;
}

}  // namespace webdav
