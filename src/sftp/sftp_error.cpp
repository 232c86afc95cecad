/*
 * Prefixes a description with "sftp: " and wraps it as AppError::Ssh.
 */
#include "sftp/sftp_error.h"

#include <string>

namespace sftp {

lib::AppError sftp_error(std::string_view description) {
  return lib::AppError::Ssh{"sftp: " + std::string(description)};
}

}  // namespace sftp
