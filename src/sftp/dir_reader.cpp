#include "sftp/dir_reader.h"

#include <memory>
#include <utility>

#include "sftp/entry_name.h"
#include "sftp/sftp_error.h"

namespace sftp {
namespace {

class DirRead : public std::enable_shared_from_this<DirRead> {
 public:
  DirRead(Client& client, std::size_t max_entries, Client::Done<std::vector<NameEntry>> done)
      : client_(client), max_entries_(max_entries), done_(std::move(done)) {}

  void open(const std::string& path) {
    client_.opendir(path, [self = shared_from_this()](lib::Result<std::string> handle) {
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
      self->received_ += batch.value().names.size();
      if (self->received_ > self->max_entries_) return self->close_and_fail(sftp_error("listing too large"));
      for (auto& name : batch.value().names) {
        if (is_child_name(name.filename)) self->names_.push_back(std::move(name));
      }
      self->next_batch();
    });
  }

  void close_and_answer() {
    client_.close_handle(handle_, [self = shared_from_this()](lib::Result<void> closed) {
      if (!closed) return self->done_(closed.error());
      self->done_(std::move(self->names_));
    });
  }

  // The listing's own failure is the one reported; the handle is closed all the same.
  void close_and_fail(lib::AppError error) {
    names_.clear();
    client_.close_handle(handle_, [self = shared_from_this(), error = std::move(error)](lib::Result<void>) {
      self->done_(error);
    });
  }

  Client& client_;
  std::size_t max_entries_;
  Client::Done<std::vector<NameEntry>> done_;
  std::string handle_;
  std::vector<NameEntry> names_;
  std::size_t received_ = 0;
};

}  // namespace

void read_whole_dir(Client& client, std::string path, Client::Done<std::vector<NameEntry>> done,
                    std::size_t max_entries) {
  std::make_shared<DirRead>(client, max_entries, std::move(done))->open(path);
}

}  // namespace sftp
