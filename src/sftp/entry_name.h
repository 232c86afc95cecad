#pragma once

#include <string_view>

namespace sftp {

// Whether a name from a directory listing names a child of that directory:
// not empty, not "." or "..", without '/' or NUL. Other names would lead a
// download outside the folder the user chose, so listings drop them.
bool is_child_name(std::string_view name);

}  // namespace sftp
