/*
 * Accepts a listed name only if it is a single path component, comparing bytes without decoding
 * them.
 */
#include "sftp/entry_name.h"

namespace sftp {

bool is_child_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace sftp
