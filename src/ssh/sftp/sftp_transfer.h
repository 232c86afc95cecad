#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ssh/sftp/sftp_consumer_map.h"
#include "ssh/sftp/sftp_request.h"
#include "ssh/sftp/sftp_session.h"
#include "tab/event_emitter.h"

namespace ssh {

// Whom a transfer reports to: the consumer's window, under the consumer's
// id; and the consumers, through whose worker an upload cut short by the
// end of its session removes what it left.
struct SftpTransferContext {
  std::shared_ptr<tab::EventEmitter> emitter;
  std::string window_label;
  std::uint64_t consumer_id = 0;
  std::shared_ptr<const SftpConsumerMap> consumers;
};

// Runs a download, an upload or a tree removal on a thread of its own with
// the session the worker found, and answers the request when it is over.
void start_sftp_transfer(SftpTransferContext context, std::shared_ptr<SftpSession> session, SftpRequest request);

}  // namespace ssh
