#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "ssh/sftp/sftp_request.h"
#include "tab/channel.h"

namespace ssh {

// Requests queued for a consumer's worker.
inline constexpr std::size_t SFTP_REQUEST_CAPACITY = 32;
// Requests that found that queue full and wait for room; past these a
// request is refused.
inline constexpr std::size_t SFTP_REQUESTS_WAITING_MOST = 256;

using SftpRequestSender = tab::Sender<std::shared_ptr<SftpRequest>>;
using SftpRequestReceiver = tab::Receiver<std::shared_ptr<SftpRequest>>;

// The way to a consumer's worker. Sending never waits, so the command that
// sends holds no thread while the worker is busy: a request that finds the
// queue full waits here instead, in order, and the worker lets the waiting
// ones in as it takes requests. The consumer's handle owns it; when the
// handle goes, the worker's queue is closed and the requests still waiting
// here are dropped.
class SftpRequestQueue {
 public:
  explicit SftpRequestQueue(SftpRequestSender sender) : sender_(std::move(sender)) {}
  SftpRequestQueue(const SftpRequestQueue&) = delete;
  SftpRequestQueue& operator=(const SftpRequestQueue&) = delete;

  // Queues the request, or keeps it waiting for room. Answers it at once
  // with "SFTP channel closed" when the worker is gone, and with "SFTP
  // request queue is full: …" when SFTP_REQUESTS_WAITING_MOST wait already.
  void send(std::shared_ptr<SftpRequest> request);
  // Moves waiting requests into the worker's queue while it has room; the
  // worker calls it after each request it takes.
  void admit_waiting();

 private:
  std::mutex mutex_;
  SftpRequestSender sender_;
  std::deque<std::shared_ptr<SftpRequest>> waiting_;
};

}  // namespace ssh
