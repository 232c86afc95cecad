#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace webdav {

// The ETag header's value as the server sent it, or nullopt when a byte is
// outside tab and 0x20..0x7E. An empty header is an empty tag.
std::optional<std::string> etag_header(std::string_view value);

// A tag this device may keep for its next conditional request: a weak one
// ("W/...") never is, since Apache answers 412 to a weak If-Match every
// time, and a device that cached one would never see a strong tag again
// behind the 304s it earns.
std::optional<std::string> keepable_etag(std::optional<std::string> etag);

}  // namespace webdav
