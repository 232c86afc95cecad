#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ssh/sftp/sftp_consumer_map.h"
#include "tab/event_emitter.h"

namespace ssh {

// A file or tree copied from one consumer's host to another's, without a
// local copy. Events go to the calling window under the destination's id.
struct RelayJob {
  std::shared_ptr<tab::EventEmitter> emitter;
  std::string window_label;
  std::shared_ptr<const SftpConsumerMap> consumers;
  std::uint64_t src_tab = 0;
  std::string src_path;
  std::uint64_t dst_tab = 0;
  // The exact target path on the destination.
  std::string dst_path;
  std::uint64_t transfer_id = 0;
  SftpReply<void> reply;
};

// Runs the relay on a thread of its own and answers its reply at the end.
void start_relay(RelayJob job);

}  // namespace ssh
