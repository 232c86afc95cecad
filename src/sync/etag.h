#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace webdav {

// The ETag header's value as the server sent it, or nullopt when a byte is
// outside tab and 0x20..0x7E. An empty header is an empty tag.
std::optional<std::string> etag_header(std::string_view value);

// The tag an If-Match may carry: a strong one. Apache tags a file changed
// within the current second weakly and refuses every If-Match (compared
// strongly) while it does, so a weak or empty tag makes no condition.
std::optional<std::string> strong_etag(const std::optional<std::string>& etag);

}  // namespace webdav
