/*
 * Builds a Pty error text such as "open pty master: Permission denied".
 */
#include "tab/pty/pty_error.h"

#include <cstring>

namespace tab::pty {

lib::AppError pty_error(const std::string& step, int error_number) {
  return lib::AppError::Pty{step + ": " + std::strerror(error_number)};
}

}  // namespace tab::pty
