/*
 * Fails a request of whatever kind through its own reply, and tells transfers from other requests.
 */
#include "ssh/sftp/sftp_request.h"

namespace ssh {

void fail_request(SftpRequest& request, std::string_view text) {
  std::visit([&](auto& r) { r.reply.send(lib::AppError::Ssh{std::string(text)}); }, request);
}

bool is_transfer(const SftpRequest& request) {
  // Removing a single file is no transfer, removing a folder is.
  if (const auto* remove = std::get_if<sftp_request::Remove>(&request)) return remove->is_dir;
  return std::holds_alternative<sftp_request::Download>(request) ||
         std::holds_alternative<sftp_request::Upload>(request);
}

}  // namespace ssh
