/*
 * Uploads one file: local chunks are read in order and sent as overlapping writes, and each good
 * reply counts progress and refills the free slot. The local file is opened before the remote one,
 * so a missing local file does not truncate the remote. Failures after the remote open are
 * recorded, and reported only when the outstanding replies are in and the handle is closed.
 * Pending callbacks keep the object alive, and its destructor closes the descriptor if no earlier
 * step did.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "sftp/file_transfer.h"

namespace sftp {
namespace {

class Upload : public std::enable_shared_from_this<Upload> {
 public:
  Upload(Client& client, UploadFile job, TransferProgress progress, Client::Done<std::uint64_t> done)
      : client_(client), job_(std::move(job)), progress_(std::move(progress)), done_(std::move(done)) {}

  ~Upload() {
    if (fd_ >= 0) ::close(fd_);
  }

  void start() {
    fd_ = ::open(job_.local.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return report(lib::AppError::last_os_error("open " + job_.local.string()));
    struct stat st {};
    // The mode comes from the open descriptor, so it belongs to the file being read even if the
    // path is replaced meanwhile.
    if (::fstat(fd_, &st) != 0) return report(lib::AppError::last_os_error("stat " + job_.local.string()));
    FileAttrs attrs;
    attrs.permissions = st.st_mode & 0777;
    client_.open(job_.remote, kOpenWrite | kOpenCreate | kOpenTruncate, attrs,
                 [self = shared_from_this()](lib::Result<std::string> handle) {
                   if (!handle) return self->report(handle.error());
                   self->handle_ = std::move(handle).value();
                   self->fill_window();
                   self->maybe_finish();
                 });
  }

 private:
  void fill_window() {
    while (!failure_ && !local_eof_ && in_flight_ < kTransferRequestsInFlight) {
      auto piece = read_piece();
      // Recording the failure is enough here: both callers run maybe_finish next, which closes the
      // handle once the writes in flight are answered.
      if (!piece) return fail(piece.error());
      // For an empty local file this is reached at once with nothing in flight, so maybe_finish
      // closes the remote file and the count is 0.
      if (piece.value().empty()) {
        local_eof_ = true;
        return;
      }
      const std::uint64_t offset = offset_;
      const std::uint64_t size = piece.value().size();
      // The offset advances without waiting for the reply, which gives the next piece its place: a
      // file of 100000 bytes goes out as 65536 bytes at 0 and 34464 at 65536.
      offset_ += size;
      ++in_flight_;
      client_.write(handle_, offset, piece.value(), [self = shared_from_this(), size](lib::Result<void> written) {
        --self->in_flight_;
        if (!written) {
          self->fail(written.error());
        } else if (!self->failure_) {
          // Bytes count as progress only after the write succeeded, which is why the callback
          // carries the size.
          if (self->progress_.meter->add(size)) self->progress_.on_progress(self->progress_.meter->transferred());
          self->fill_window();
        }
        self->maybe_finish();
      });
    }
  }

  // Up to one chunk from the local file; empty at its end.
  lib::Result<std::string> read_piece() {
    std::string piece(TRANSFER_CHUNK_BYTES, '\0');
    std::size_t filled = 0;
    // read may return fewer bytes than asked, so the loop goes on until the piece is full or the
    // file ends; only then can an empty piece stand for the end.
    while (filled < piece.size()) {
      const ssize_t n = ::read(fd_, piece.data() + filled, piece.size() - filled);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return lib::AppError::last_os_error("read " + job_.local.string());
      if (n == 0) break;
      filled += static_cast<std::size_t>(n);
    }
    piece.resize(filled);
    return piece;
  }

  void fail(lib::AppError error) {
    if (!failure_) failure_ = std::move(error);
  }

  void maybe_finish() {
    if (finishing_ || in_flight_ > 0 || (!failure_ && !local_eof_)) return;
    finishing_ = true;
    client_.close_handle(handle_, [self = shared_from_this()](lib::Result<void> closed) {
      if (self->failure_) return self->report(*self->failure_);
      if (!closed) return self->report(closed.error());
      // The member becomes -1 before the result is checked, so the destructor does not close the
      // descriptor a second time even when close fails.
      const int rc = ::close(std::exchange(self->fd_, -1));
      if (rc != 0) return self->report(lib::AppError::last_os_error("close " + self->job_.local.string()));
      // With no failure and nothing in flight, every byte below offset_ has been confirmed.
      self->report(self->offset_);
    });
  }

  void report(lib::Result<std::uint64_t> outcome) { std::exchange(done_, nullptr)(std::move(outcome)); }

  Client& client_;
  UploadFile job_;
  TransferProgress progress_;
  Client::Done<std::uint64_t> done_;
  int fd_ = -1;
  std::string handle_;
  std::uint64_t offset_ = 0;
  bool local_eof_ = false;
  int in_flight_ = 0;
  std::optional<lib::AppError> failure_;
  bool finishing_ = false;
};

}  // namespace

void upload_file(Client& client, UploadFile job, TransferProgress progress, Client::Done<std::uint64_t> done) {
  std::make_shared<Upload>(client, std::move(job), std::move(progress), std::move(done))->start();
}

}  // namespace sftp
