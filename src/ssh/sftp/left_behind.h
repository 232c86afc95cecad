#pragma once

#include <cstdint>
#include <string>

#include "ssh/sftp/sftp_consumer_map.h"

namespace ssh {

// Removes a temporary file that a copy left behind when the server ended
// its session under it: through the consumer's worker, which opens a new
// session on the same connection. Waits for the answer: whether the file
// is gone.
bool remove_left_behind(const SftpConsumerMap& consumers, std::uint64_t consumer_id, const std::string& path);

}  // namespace ssh
