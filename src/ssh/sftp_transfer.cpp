/*
 * Answers each transfer request at once with a failure, using no session.
 */
#include "ssh/sftp_transfer.h"

namespace ssh {

void start_sftp_transfer(SftpTransferContext, std::shared_ptr<SftpSession>, SftpRequest request) {
  fail_request(request, "sftp: transfers are not available yet");
}

}  // namespace ssh
