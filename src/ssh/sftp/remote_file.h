#pragma once

#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <string>

#include "sftp/client.h"
#include "sftp/file_attrs.h"
#include "sftp/protocol.h"
#include "ssh/sftp/copy_loop.h"
#include "ssh/sftp/sftp_session.h"

namespace ssh {

// Requests of one file that a transfer keeps in flight: enough to fill a
// long round trip.
inline constexpr std::size_t TRANSFER_REQUESTS_IN_FLIGHT = 16;
// A read keeps as many bytes asked for when its server answers less per
// request, with at most this many requests.
inline constexpr std::size_t READS_IN_FLIGHT_MOST = 64;

// Answers without data in a row after which a read gives up: a server
// that never sends data would otherwise be asked forever.
inline constexpr int EMPTY_READS_IN_A_ROW = 4;

// A remote file read with up to TRANSFER_REQUESTS_IN_FLIGHT reads of
// TRANSFER_CHUNK_BYTES pending (or as many bytes in shorter ones), as far
// as the session's in-flight budget allows.
// Only the server's end-of-file status ends it: a short or empty answer is
// asked again from the offset it reached, an empty one EMPTY_READS_IN_A_ROW
// times at most. A server that answers less than it was asked for (some
// give 32 KiB for 64) is asked for no more than that from then on, on the
// whole session, so that every request in the window is answered whole.
class RemoteReader final : public ChunkSource {
 public:
  static lib::Result<std::unique_ptr<RemoteReader>> open(std::shared_ptr<SftpSession> session, const std::string& path);
  ~RemoteReader() override;

  lib::Result<std::optional<std::string>> next() override;

 private:
  struct Pending {
    std::uint64_t offset;
    std::uint32_t length;
    std::future<lib::Result<sftp::ReadReply>> reply;
  };

  RemoteReader(std::shared_ptr<SftpSession> session, std::string handle)
      : session_(std::move(session)), handle_(std::move(handle)) {}
  void fill_window();
  Pending ask(std::uint64_t offset, std::uint32_t length);

  std::shared_ptr<SftpSession> session_;
  std::string handle_;
  std::deque<Pending> pending_;
  std::uint64_t next_offset_ = 0;
  bool at_end_ = false;
  int empty_in_a_row_ = 0;
  // The length of the last short answer, until the next answer tells
  // whether the file went on after it.
  std::optional<std::uint32_t> short_answer_;
};

// A remote file written (opened with `pflags`, by default created or
// truncated, with `permissions`) with up to TRANSFER_REQUESTS_IN_FLIGHT
// writes pending, as far as the session's in-flight budget allows, each
// status checked.
class RemoteWriter final : public ChunkSink {
 public:
  static lib::Result<std::unique_ptr<RemoteWriter>> create(
      std::shared_ptr<SftpSession> session, const std::string& path, std::optional<std::uint32_t> permissions,
      std::uint32_t pflags = sftp::kOpenWrite | sftp::kOpenCreate | sftp::kOpenTruncate);
  ~RemoteWriter() override;

  lib::Result<void> write(std::string piece) override;
  lib::Result<void> finish() override;

 private:
  RemoteWriter(std::shared_ptr<SftpSession> session, std::string handle)
      : session_(std::move(session)), handle_(std::move(handle)) {}
  lib::Result<void> land_oldest();
  // Takes `bytes` of the session's budget; waits for them only with no
  // write of its own pending, else false when they are not free.
  bool take_budget(std::size_t bytes);

  std::shared_ptr<SftpSession> session_;
  std::string handle_;
  std::deque<std::future<lib::Result<void>>> pending_;
  std::uint64_t offset_ = 0;
  bool closed_ = false;
};

// Closes a remote handle without waiting for the answer.
void close_remote_handle(SftpSession& session, const std::string& handle);

}  // namespace ssh
