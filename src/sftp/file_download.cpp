/*
 * Downloads one file through a chain of client callbacks: open the remote file, create the
 * temporary file, keep reads in flight, close the handle, commit. Replies may come in any order;
 * landed_ holds pieces until write_offset_ reaches them. maybe_finish ends the transfer once
 * nothing is in flight and either the end of the file or a failure is known. After the start, the
 * object lives only through the shared pointers its callbacks hold, and the client it refers to
 * must outlive it.
 */
#include <algorithm>
#include <map>
#include <utility>

#include "lib/temp_file.h"
#include "sftp/file_transfer.h"

namespace sftp {
namespace {

mode_t local_mode(const std::optional<FileAttrs>& attrs) {
  if (!attrs || !attrs->permissions) return 0600;
  // Bits above 0777, such as setuid, are dropped, and owner read and write are added: 0444 becomes
  // 0644.
  return static_cast<mode_t>((*attrs->permissions & 0777) | 0600);
}

class Download : public std::enable_shared_from_this<Download> {
 public:
  Download(Client& client, DownloadFile job, TransferProgress progress, Client::Done<std::uint64_t> done)
      : client_(client), job_(std::move(job)), progress_(std::move(progress)), done_(std::move(done)) {}

  void start() {
    client_.open(job_.remote, kOpenRead, FileAttrs{}, [self = shared_from_this()](lib::Result<std::string> handle) {
      if (!handle) return self->report(handle.error());
      self->handle_ = std::move(handle).value();
      auto file = lib::TempFile::create_beside(self->job_.local, local_mode(self->job_.remote_attrs));
      if (file) {
        self->file_.emplace(std::move(file).value());
        self->fill_window();
      } else {
        // The remote handle is already open here, so the failure goes through maybe_finish, which
        // closes it before reporting.
        self->fail(file.error());
      }
      self->maybe_finish();
    });
  }

 private:
  // New reads stay within a window above the bytes written, so pieces that
  // wait for an earlier short read cannot pile up.
  static constexpr std::uint64_t kWindowBytes = kTransferRequestsInFlight * TRANSFER_CHUNK_BYTES;

  void fill_window() {
    // The window is 16 * 65536 bytes, 1 MiB: while the read at 0 is unanswered, no new read starts
    // at 1048576 or beyond, however many later ones have landed.
    while (!failure_ && !eof_at_ && in_flight_ < kTransferRequestsInFlight &&
           next_offset_ - write_offset_ < kWindowBytes) {
      const std::uint64_t offset = next_offset_;
      next_offset_ += TRANSFER_CHUNK_BYTES;
      issue(offset, TRANSFER_CHUNK_BYTES);
    }
  }

  void issue(std::uint64_t offset, std::uint32_t length) {
    ++in_flight_;
    client_.read(handle_, offset, length, [self = shared_from_this(), offset, length](lib::Result<ReadReply> reply) {
      // The slot is freed before on_read so that on_read can fill it again, and maybe_finish runs
      // last so that it counts those new reads.
      --self->in_flight_;
      self->on_read(offset, length, std::move(reply));
      self->maybe_finish();
    });
  }

  void on_read(std::uint64_t offset, std::uint32_t length, lib::Result<ReadReply> reply) {
    if (failure_) return;
    if (!reply) return fail(reply.error());
    if (reply.value().eof) {
      // Several reads past the end may each answer end of file; the lowest offset is kept, and
      // once it is set fill_window issues nothing more.
      eof_at_ = std::min(eof_at_.value_or(offset), offset);
      return;
    }
    const auto got = static_cast<std::uint32_t>(reply.value().data.size());
    if (got > 0) landed_.emplace(offset, std::move(reply.value().data));
    // A short answer is not the end: ask again for what is missing.
    if (got < length) issue(offset + got, length - got);
    write_landed();
    fill_window();
  }

  // Writes the pieces that continue the file, in order.
  void write_landed() {
    // The map is ordered by offset, so the loop can stop at the first gap; a piece at 65536 stays
    // until everything below it is written.
    for (auto it = landed_.begin(); it != landed_.end() && it->first == write_offset_; it = landed_.erase(it)) {
      const std::string& piece = it->second;
      if (auto written = file_->write_all(piece.data(), piece.size()); !written) return fail(written.error());
      write_offset_ += piece.size();
      if (progress_.meter->add(piece.size())) progress_.on_progress(progress_.meter->transferred());
    }
  }

  void fail(lib::AppError error) {
    if (!failure_) failure_ = std::move(error);
  }

  void maybe_finish() {
    // A failure alone does not end the transfer: reads in flight still use the handle, so the
    // close waits for their replies.
    if (finishing_ || in_flight_ > 0 || (!failure_ && !eof_at_)) return;
    finishing_ = true;
    client_.close_handle(handle_, [self = shared_from_this()](lib::Result<void> closed) {
      if (self->failure_) return self->report(*self->failure_);
      if (!closed) return self->report(closed.error());
      if (auto committed = self->file_->commit(); !committed) return self->report(committed.error());
      self->report(self->write_offset_);
    });
  }

  // The temporary file goes before the caller hears of a failure.
  void report(lib::Result<std::uint64_t> outcome) {
    file_.reset();
    // done_ is taken out before the call, so what the callback captured is released when it
    // returns, not when the last shared pointer goes.
    std::exchange(done_, nullptr)(std::move(outcome));
  }

  Client& client_;
  DownloadFile job_;
  TransferProgress progress_;
  Client::Done<std::uint64_t> done_;
  std::string handle_;
  std::optional<lib::TempFile> file_;
  std::uint64_t next_offset_ = 0;
  std::uint64_t write_offset_ = 0;
  std::optional<std::uint64_t> eof_at_;
  std::map<std::uint64_t, std::string> landed_;
  int in_flight_ = 0;
  std::optional<lib::AppError> failure_;
  bool finishing_ = false;
};

}  // namespace

void download_file(Client& client, DownloadFile job, TransferProgress progress, Client::Done<std::uint64_t> done) {
  std::make_shared<Download>(client, std::move(job), std::move(progress), std::move(done))->start();
}

}  // namespace sftp
