#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "wire/replies/sftp_entry.h"
#include "lib/result.h"

namespace ssh {

// The answer to one SFTP request, given at most once from any thread. A
// reply dropped unanswered tells its command `dropped_text` ("SFTP request
// dropped" for a consumer's requests).
template <class T>
class SftpReply {
 public:
  using Answer = std::function<void(lib::Result<T>)>;

  SftpReply() = default;
  explicit SftpReply(Answer answer, std::string dropped_text = "SFTP request dropped")
      : answer_(std::move(answer)), dropped_text_(std::move(dropped_text)) {}
  SftpReply(SftpReply&& other) noexcept
      : answer_(std::exchange(other.answer_, nullptr)), dropped_text_(std::move(other.dropped_text_)) {}
  SftpReply& operator=(SftpReply&& other) noexcept {
    if (this != &other) {
      drop();
      answer_ = std::exchange(other.answer_, nullptr);
      dropped_text_ = std::move(other.dropped_text_);
    }
    return *this;
  }
  SftpReply(const SftpReply&) = delete;
  SftpReply& operator=(const SftpReply&) = delete;
  ~SftpReply() { drop(); }

  void send(lib::Result<T> outcome) {
    if (auto answer = std::exchange(answer_, nullptr)) answer(std::move(outcome));
  }

 private:
  void drop() {
    if (answer_) send(lib::AppError::Ssh{dropped_text_});
  }

  Answer answer_;
  std::string dropped_text_;
};

namespace sftp_request {
struct ListDir {
  std::string path;
  SftpReply<std::vector<wire::SftpEntry>> reply;
};
struct Realpath {
  std::string path;
  SftpReply<std::string> reply;
};
struct Stat {
  std::string path;
  SftpReply<wire::SftpEntry> reply;
};
struct Mkdir {
  std::string path;
  SftpReply<void> reply;
};
struct Rename {
  std::string from;
  std::string to;
  SftpReply<void> reply;
};
struct Remove {
  std::string path;
  bool is_dir = false;
  std::uint64_t transfer_id = 0;
  SftpReply<void> reply;
};
struct Download {
  std::string remote;
  std::string local;
  std::uint64_t transfer_id = 0;
  SftpReply<void> reply;
};
struct Upload {
  std::string local;
  std::string remote;
  std::uint64_t transfer_id = 0;
  SftpReply<void> reply;
};
}  // namespace sftp_request

// What a command asks of a consumer's worker.
using SftpRequest = std::variant<sftp_request::ListDir, sftp_request::Realpath, sftp_request::Stat,
                                 sftp_request::Mkdir, sftp_request::Rename, sftp_request::Remove,
                                 sftp_request::Download, sftp_request::Upload>;

// Answers any request with the Ssh error `text`.
void fail_request(SftpRequest& request, std::string_view text);

// Requests served by a transfer of their own rather than in line.
bool is_transfer(const SftpRequest& request);

}  // namespace ssh
