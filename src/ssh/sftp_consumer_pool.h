#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "wire/decode/ssh_connect_config.h"

namespace ssh {

class SftpConsumerMap;

// What sftp_acquire and sftp_release need of the SSH connection pool: an
// SFTP consumer on the host's (found or new) connection, and its release.
// Neither waits: connecting and opening SFTP happen in the background.
class SftpConsumerPool {
 public:
  virtual ~SftpConsumerPool() = default;
  // The new consumer's id; its "sftp:availability" events go to `window_label`.
  virtual std::uint64_t acquire_sftp(const std::string& window_label, const wire::SshConnectConfig& config,
                                     const std::shared_ptr<SftpConsumerMap>& consumers) = 0;
  // An id that is not in `consumers` is no error.
  virtual void release_sftp(SftpConsumerMap& consumers, std::uint64_t consumer_id) = 0;
};

}  // namespace ssh
