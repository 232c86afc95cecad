/*
 * Lists one remote directory as a chain of client requests, each started from the callback of the
 * one before. open obtains the handle, next_batch repeats until the end or a failure, and one of
 * the two closing methods sends CLOSE and then calls done_. The callbacks share ownership of the
 * DirRead, so it lives as long as a request is waiting. The client is held by reference and must
 * outlive the read.
 */
#include "sftp/dir_reader.h"

#include <memory>
#include <utility>

#include "sftp/entry_name.h"
#include "sftp/remote_path.h"
#include "sftp/sftp_error.h"

namespace sftp {
namespace {

class DirRead : public std::enable_shared_from_this<DirRead> {
 public:
  DirRead(Client& client, std::string path, ListingLimits limits, Client::Done<std::vector<NameEntry>> done)
      : client_(client), path_(std::move(path)), limits_(limits), done_(std::move(done)) {}

  void open() {
    client_.opendir(path_, [self = shared_from_this()](lib::Result<std::string> handle) {
      // No handle was opened, so there is nothing to close.
      if (!handle) return self->done_(handle.error());
      self->handle_ = std::move(handle).value();
      self->next_batch();
    });
  }

 private:
  void next_batch() {
    client_.readdir(handle_, [self = shared_from_this()](lib::Result<DirBatch> batch) {
      if (!batch) return self->close_and_fail(batch.error());
      if (batch.value().end) return self->close_and_answer();
      // The whole batch is counted before any name is kept, so names_ does not grow past the
      // limits.
      if (auto held = self->hold(batch.value().names); !held) return self->close_and_fail(held.error());
      for (auto& name : batch.value().names) {
        if (is_child_name(name.filename)) self->names_.push_back(std::move(name));
      }
      self->next_batch();
    });
  }

  // Counts a batch against the limits.
  lib::Result<void> hold(const std::vector<NameEntry>& names) {
    // Counts names that is_child_name will drop too, so a server repeating "." still reaches the
    // limit. Exactly max_entries names pass; one more fails.
    received_ += names.size();
    if (received_ > limits_.max_entries) {
      return sftp_error("the listing of " + shown_path(path_) + " has more than " +
                        std::to_string(limits_.max_entries) + " names");
    }
    // The name counts twice, once by itself and once inside the joined path, with 1 for the
    // separator. For "/home" and "a.txt" that is 5 + 1 + 10 = 16 bytes, plus the size of the
    // entry.
    for (const auto& name : names) bytes_ += path_.size() + 1 + 2 * name.filename.size() + sizeof(NameEntry);
    if (bytes_ > limits_.max_bytes) {
      return sftp_error("the listing of " + shown_path(path_) + " holds more than " + shown_size(limits_.max_bytes));
    }
    return {};
  }

  void close_and_answer() {
    client_.close_handle(handle_, [self = shared_from_this()](lib::Result<void> closed) {
      if (!closed) return self->done_(closed.error());
      self->done_(std::move(self->names_));
    });
  }

  // The listing's own failure is the one reported; the handle is closed all the same.
  void close_and_fail(lib::AppError error) {
    // Frees the collected names now instead of holding them until the CLOSE is answered. If the
    // session has already failed, close_handle completes at once and done_ still gets the original
    // error.
    names_.clear();
    client_.close_handle(handle_, [self = shared_from_this(), error = std::move(error)](lib::Result<void>) {
      self->done_(error);
    });
  }

  Client& client_;
  std::string path_;
  ListingLimits limits_;
  Client::Done<std::vector<NameEntry>> done_;
  std::string handle_;
  std::vector<NameEntry> names_;
  std::size_t received_ = 0;
  std::size_t bytes_ = 0;
};

}  // namespace

void read_whole_dir(Client& client, std::string path, Client::Done<std::vector<NameEntry>> done, ListingLimits limits) {
  // The local shared_ptr ends with this statement; from then on the callback held by the client
  // keeps the reader alive.
  std::make_shared<DirRead>(client, std::move(path), limits, std::move(done))->open();
}

}  // namespace sftp
