#pragma once

#include <string_view>

#include "lib/app_error.h"

namespace sftp {

// An SFTP failure as the page sees it: AppError::Ssh "sftp: {description}".
lib::AppError sftp_error(std::string_view description);

}  // namespace sftp
