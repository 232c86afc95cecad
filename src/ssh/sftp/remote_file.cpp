/*
 * Reads and writes remote files with several SFTP requests in flight, whose futures wait in a
 * deque in file order. The caller's thread posts requests and blocks on the oldest; each answer's
 * callback first returns its bytes to the session's shared in-flight budget, then completes the
 * future. RemoteReader::next refills its window and hands out pieces in order. RemoteWriter::write
 * only queues a piece, so finish must follow to check the remaining statuses and close the handle.
 */
#include "ssh/sftp/remote_file.h"

#include <algorithm>
#include <utility>

#include "sftp/progress_meter.h"
#include "sftp/protocol.h"
#include "sftp/sftp_error.h"
#include "ssh/sftp/sftp_call.h"

namespace ssh {

using sftp::Client;

void close_remote_handle(SftpSession& session, const std::string& handle) {
  // The handle is captured by value: the reader or writer that owned it may be gone when this
  // runs.
  session.post([handle](Client& client) { client.close_handle(handle, [](lib::Result<void>) {}); });
}

lib::Result<std::unique_ptr<RemoteReader>> RemoteReader::open(std::shared_ptr<SftpSession> session,
                                                              const std::string& path) {
  auto handle = sftp_call<std::string>(*session, [path](Client& c, Client::Done<std::string> done) {
    c.open(path, sftp::kOpenRead, sftp::FileAttrs{}, std::move(done));
  });
  if (!handle) return handle.error();
  return std::unique_ptr<RemoteReader>(new RemoteReader(std::move(session), std::move(handle).value()));
}

RemoteReader::~RemoteReader() { close_remote_handle(*session_, handle_); }

// The caller must already have taken `length` from the budget. The callback gives the whole of it
// back, however short the answer is and also on an error.
RemoteReader::Pending RemoteReader::ask(std::uint64_t offset, std::uint32_t length) {
  return {offset, length,
          sftp_start<sftp::ReadReply>(*session_, [handle = handle_, offset, length, budget = session_->in_flight()](
                                                     Client& c, Client::Done<sftp::ReadReply> done) {
            c.read(handle, offset, length, [budget, length, done = std::move(done)](lib::Result<sftp::ReadReply> r) {
              budget->give(length);
              done(std::move(r));
            });
          })};
}

void RemoteReader::fill_window() {
  const std::uint32_t length = session_->read_length();
  // Keeps the bytes in flight about constant as the read length shrinks: at half a chunk the
  // window is 32 requests, at an eighth the computed 128 is cut to 64.
  const std::size_t window = std::clamp<std::size_t>(TRANSFER_REQUESTS_IN_FLIGHT * sftp::TRANSFER_CHUNK_BYTES / length,
                                                     TRANSFER_REQUESTS_IN_FLIGHT, READS_IN_FLIGHT_MOST);
  InFlightBudget& budget = *session_->in_flight();
  while (!at_end_ && pending_.size() < window) {
    // With answers of its own to come, the reader takes them rather than
    // wait for the session's other transfers.
    if (pending_.empty()) {
      budget.take(length);
    } else if (!budget.try_take(length)) {
      break;
    }
    pending_.push_back(ask(next_offset_, length));
    next_offset_ += length;
  }
}

lib::Result<std::optional<std::string>> RemoteReader::next() {
  for (;;) {
    fill_window();
    // Only the end of the file leaves the window empty, since fill_window otherwise waits for
    // budget for at least one read. Calls after the end therefore return no piece again.
    if (pending_.empty()) return std::optional<std::string>();
    Pending front = std::move(pending_.front());
    pending_.pop_front();
    auto reply = front.reply.get();
    if (!reply) return reply.error();
    const bool eof = reply.value().eof;
    std::string data = std::move(reply.value().data);
    // A short answer just before the end of the file says nothing about
    // the server: only data after it shows the server's limit.
    if (auto answered = std::exchange(short_answer_, std::nullopt); answered && !eof && !data.empty()) {
      session_->limit_read_length(*answered);
    }
    if (eof) {
      // The reads beyond the end only find the end too.
      at_end_ = true;
      // Dropping these futures does not wait for them; their callbacks still return the budget
      // when the answers come.
      pending_.clear();
      return std::optional<std::string>();
    }
    empty_in_a_row_ = data.empty() ? empty_in_a_row_ + 1 : 0;
    if (empty_in_a_row_ == EMPTY_READS_IN_A_ROW) {
      return sftp::sftp_error("the server answered " + std::to_string(EMPTY_READS_IN_A_ROW) +
                              " reads in a row without data");
    }
    // A short answer is not the end: what is missing is asked next, before
    // the window's later requests, so the pieces stay in order.
    if (data.size() < front.length) {
      const auto got = static_cast<std::uint32_t>(data.size());
      // Zero is not recorded as a limit: fill_window divides by the read length.
      if (got > 0) short_answer_ = got;
      // For 65536 bytes asked at offset 0 and 32768 received, this asks for 32768 at offset 32768,
      // ahead of the request already pending at 65536. The callback gave back the full length, so
      // the remainder is taken anew.
      session_->in_flight()->take(front.length - got);
      pending_.push_front(ask(front.offset + got, front.length - got));
    }
    if (!data.empty()) return std::optional<std::string>(std::move(data));
  }
}

lib::Result<std::unique_ptr<RemoteWriter>> RemoteWriter::create(std::shared_ptr<SftpSession> session,
                                                                 const std::string& path,
                                                                 std::optional<std::uint32_t> permissions,
                                                                 std::uint32_t pflags) {
  sftp::FileAttrs attrs;
  attrs.permissions = permissions;
  auto handle = sftp_call<std::string>(*session, [path, attrs, pflags](Client& c, Client::Done<std::string> done) {
    c.open(path, pflags, attrs, std::move(done));
  });
  if (!handle) return handle.error();
  return std::unique_ptr<RemoteWriter>(new RemoteWriter(std::move(session), std::move(handle).value()));
}

RemoteWriter::~RemoteWriter() {
  if (!closed_) close_remote_handle(*session_, handle_);
}

// Needs a pending write. It blocks until the oldest one is answered and drops it from the queue
// even when it failed.
lib::Result<void> RemoteWriter::land_oldest() {
  auto status = pending_.front().get();
  pending_.pop_front();
  return status;
}

bool RemoteWriter::take_budget(std::size_t bytes) {
  InFlightBudget& budget = *session_->in_flight();
  if (!pending_.empty()) return budget.try_take(bytes);
  budget.take(bytes);
  return true;
}

lib::Result<void> RemoteWriter::write(std::string piece) {
  // With writes of its own pending, the writer lands them rather than wait
  // for the session's other transfers.
  while (pending_.size() >= TRANSFER_REQUESTS_IN_FLIGHT || !take_budget(piece.size())) {
    // An earlier piece's failure surfaces here, in the write of a later one. The loop ends at the
    // latest with nothing pending, when take_budget waits and succeeds; the budget is taken just
    // once, as that success is what ends the loop.
    if (auto landed = land_oldest(); !landed) return landed;
  }
  const std::uint64_t offset = offset_;
  // Read before the capture below moves the piece away; the callback needs the same size to return
  // the budget.
  const std::size_t size = piece.size();
  offset_ += size;
  pending_.push_back(sftp_start<void>(*session_, [handle = handle_, offset, piece = std::move(piece), size,
                                                  budget = session_->in_flight()](Client& c, Client::StatusDone done) {
    c.write(handle, offset, piece, [budget, size, done = std::move(done)](lib::Result<void> r) {
      budget->give(size);
      done(std::move(r));
    });
  }));
  return {};
}

lib::Result<void> RemoteWriter::finish() {
  while (!pending_.empty()) {
    // On a failure closed_ stays false, so the destructor still closes the handle.
    if (auto landed = land_oldest(); !landed) return landed;
  }
  // Set before the close is sent, so that the destructor does not close the handle a second time
  // even if this close fails.
  closed_ = true;
  // The close is waited for, so an error the server reports only then still fails the copy.
  return sftp_call<void>(*session_, [handle = handle_](Client& c, Client::StatusDone done) {
    c.close_handle(handle, std::move(done));
  });
}

}  // namespace ssh
