#pragma once

#include <string>

#include "lib/app_error.h"

namespace tab::pty {

// A Pty error naming the failed step and the system's message for errno.
lib::AppError pty_error(const std::string& step, int error_number);

}  // namespace tab::pty
