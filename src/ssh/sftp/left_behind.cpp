/*
 * Sends the removal as a request and blocks until its reply arrives; a failure of whatever kind
 * comes back as false.
 */
#include "ssh/sftp/left_behind.h"

#include <future>
#include <memory>

namespace ssh {

bool remove_left_behind(const SftpConsumerMap& consumers, std::uint64_t consumer_id, const std::string& path) {
  auto removed = std::make_shared<std::promise<bool>>();
  auto answered = removed->get_future();
  send_sftp_request(consumers, consumer_id,
                    sftp_request::Remove{path, false, 0, SftpReply<void>([removed](lib::Result<void> outcome) {
                                           removed->set_value(static_cast<bool>(outcome));
                                         })});
  // Must not run on the thread that delivers the reply, which would then wait for itself.
  return answered.get();
}

}  // namespace ssh
