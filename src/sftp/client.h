#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib/result.h"
#include "sftp/file_attrs.h"
#include "sftp/protocol.h"
#include "sftp/server_packet.h"

namespace sftp {

using SteadyClock = std::chrono::steady_clock;

struct ClientOptions {
  // How long the server may take to answer the version exchange.
  std::chrono::seconds init_timeout{30};
  // How long requests may wait without a single one being answered. Bytes
  // that do not complete an answer are no progress: a server trickling a
  // byte now and then runs into this limit all the same.
  std::chrono::seconds reply_timeout{60};
  // Injectable so tests never wait for real time limits.
  std::function<SteadyClock::time_point()> clock = [] { return SteadyClock::now(); };
};

// The answer to a READ: bytes, or the end of the file.
struct ReadReply {
  std::string data;
  bool eof = false;
};

// One batch of a READDIR; `end` when the server reported the end.
struct DirBatch {
  std::vector<NameEntry> names;
  bool end = false;
};

// An SFTP version 3 client that does no I/O of its own. The owner of the
// channel feeds it the bytes that arrive (receive), sends what it has to say
// (output, consume_output) and reports the end of the channel (close). Any
// number of requests may be in flight; each completes exactly once, through
// its callback, from within receive, close or check_deadline (or at once
// when the session has already failed). Callbacks may issue new requests and
// call close, but must not call receive or destroy the client.
//
// A server that breaks the protocol (a packet over 256 KiB, a malformed
// packet, a reply to an unknown or already answered request, a reply of the
// wrong type, DATA longer than asked, silence past the time limits) fails
// the whole session: every waiting request gets that error and later ones
// fail at once.
class Client {
 public:
  template <class T>
  using Done = std::function<void(lib::Result<T>)>;
  using StatusDone = std::function<void(lib::Result<void>)>;

  explicit Client(ClientOptions options = {});
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Queues INIT: call it first. `on_ready` learns whether the server speaks
  // version 3. Requests made before that answer are sent after INIT and
  // answered normally.
  void start(StatusDone on_ready);

  // Bytes waiting to be sent to the server, oldest first.
  std::string_view output() const { return std::string_view(out_).substr(out_sent_); }
  void consume_output(std::size_t n);

  void receive(std::string_view bytes);
  // The channel has ended; everything waiting fails with "sftp: {reason}".
  void close(std::string_view reason);

  // How long until check_deadline has something to do, if ever; measured
  // on the client's clock, so a driver can wait that long.
  std::optional<SteadyClock::duration> time_to_deadline() const;
  void check_deadline();

  bool ready() const { return ready_; }
  // Whether the server announced the protocol extension `name` in VERSION.
  bool has_extension(std::string_view name) const;
  // The error that ended the session, if one did.
  const std::optional<lib::AppError>& failure() const { return failure_; }
  std::size_t requests_in_flight() const { return pending_.size(); }

  void open(std::string_view path, std::uint32_t pflags, const FileAttrs& attrs, Done<std::string> done);
  void close_handle(std::string_view handle, StatusDone done);
  // Asks for up to `length` bytes; a shorter answer is not the end of the file.
  void read(std::string_view handle, std::uint64_t offset, std::uint32_t length, Done<ReadReply> done);
  void write(std::string_view handle, std::uint64_t offset, std::string_view data, StatusDone done);
  void opendir(std::string_view path, Done<std::string> done);
  void readdir(std::string_view handle, Done<DirBatch> done);
  void stat(std::string_view path, Done<FileAttrs> done);
  void lstat(std::string_view path, Done<FileAttrs> done);
  // The server's canonical form of `path`: the first name of its answer.
  void realpath(std::string_view path, Done<std::string> done);
  void mkdir(std::string_view path, const FileAttrs& attrs, StatusDone done);
  void rename(std::string_view from, std::string_view to, StatusDone done);
  // Renames over an existing `to`; only for a server with kPosixRenameExtension.
  void posix_rename(std::string_view from, std::string_view to, StatusDone done);
  void remove(std::string_view path, StatusDone done);
  void rmdir(std::string_view path, StatusDone done);

 private:
  // A packet that answers a request, or the session's failure.
  using Completion = std::function<void(lib::Result<ServerPacket>)>;

  struct Pending {
    PacketType request;
    PacketType success;  // the reply type besides STATUS
    std::uint32_t read_length = 0;
    Completion complete;
  };

  std::uint32_t next_request_id();
  // Appends a request packet (id filled in by `write_body`) and registers it.
  template <class WriteBody>
  void send(PacketType request, PacketType success, std::uint32_t read_length, WriteBody write_body,
            Completion complete);
  void path_request(PacketType request, std::string_view path, PacketType success, Completion complete);
  // Handles the whole packets at the start of `bytes`; the bytes used.
  std::size_t handle_packets(std::string_view bytes);
  void handle_packet(std::string_view body);
  void handle_version(const ServerPacket& packet);
  void handle_reply(ServerPacket packet);
  void fail_session(lib::AppError error);
  // A request was answered, or the first one of an idle session went out.
  void note_progress();

  ClientOptions options_;
  std::string out_;
  std::size_t out_sent_ = 0;
  std::string in_;
  std::unordered_map<std::uint32_t, Pending> pending_;
  std::uint32_t last_id_ = 0;
  StatusDone on_ready_;
  bool started_ = false;
  bool ready_ = false;
  std::optional<lib::AppError> failure_;
  std::vector<std::string> extensions_;
  SteadyClock::time_point started_at_{};
  SteadyClock::time_point last_progress_{};
};

}  // namespace sftp
