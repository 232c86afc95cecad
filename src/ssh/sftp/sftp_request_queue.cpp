#include "ssh/sftp/sftp_request_queue.h"

#include <string>

namespace ssh {

void SftpRequestQueue::send(std::shared_ptr<SftpRequest> request) {
  std::string refusal;
  {
    std::lock_guard lock(mutex_);
    // Behind the waiting ones, so that requests keep the order they came in.
    const tab::TrySendStatus sent =
        waiting_.empty() ? sender_.try_send(request) : tab::TrySendStatus::Full;
    if (sent == tab::TrySendStatus::Sent) return;
    if (sent == tab::TrySendStatus::Disconnected) {
      refusal = "SFTP channel closed";
    } else if (waiting_.size() < SFTP_REQUESTS_WAITING_MOST) {
      waiting_.push_back(std::move(request));
      return;
    } else {
      refusal = "SFTP request queue is full: " + std::to_string(SFTP_REQUEST_CAPACITY + SFTP_REQUESTS_WAITING_MOST) +
                " requests are waiting";
    }
  }
  // Answered outside the lock: an answer may lead to another request.
  fail_request(*request, refusal);
}

void SftpRequestQueue::admit_waiting() {
  // The worker that calls this holds the receiving end: the queue is open.
  std::lock_guard lock(mutex_);
  while (!waiting_.empty() && sender_.try_send(waiting_.front()) == tab::TrySendStatus::Sent) waiting_.pop_front();
}

}  // namespace ssh
