#pragma once

#include <string>
#include <string_view>

namespace webdav {

// "{context}: server returned {status} {reason}{hint}", e.g. "sync push:
// server returned 507 Insufficient Storage — the server is out of storage".
std::string status_error(std::string_view context, long status);

}  // namespace webdav
