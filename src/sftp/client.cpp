/*
 * Turns typed SFTP calls into request packets queued in out_, and hands each decoded reply to the
 * callback waiting under its request id. A call builds a completion with expecting or
 * expecting_ok, and send writes the packet and files the completion in pending_. Incoming bytes
 * run from receive through handle_packets to handle_packet, which treats the first packet as the
 * version answer and later ones as replies. Broken rules, missed deadlines and close all end in
 * fail_session, which sets failure_ and empties pending_. The owner must call start before any
 * request, so that INIT is first in out_.
 */
#include "sftp/client.h"

#include <algorithm>
#include <utility>

#include "lib/unicode_text.h"
#include "sftp/packet_writer.h"
#include "sftp/sftp_error.h"

namespace sftp {
namespace {

// The server's own text wins, repaired to valid UTF-8 because it may hold arbitrary bytes. A code
// outside the enum matches no case and falls out of the switch, so an empty message with code 42
// gives "status 42".
std::string status_description(const StatusPacket& status) {
  if (!status.message.empty()) return lib::utf8_lossy(status.message);
  switch (static_cast<StatusCode>(status.code)) {
    case StatusCode::Ok: return "success";
    case StatusCode::Eof: return "end of file";
    case StatusCode::NoSuchFile: return "no such file";
    case StatusCode::PermissionDenied: return "permission denied";
    case StatusCode::Failure: return "failure";
    case StatusCode::BadMessage: return "bad message";
    case StatusCode::NoConnection: return "no connection";
    case StatusCode::ConnectionLost: return "connection lost";
    case StatusCode::OpUnsupported: return "operation unsupported";
  }
  return "status " + std::to_string(status.code);
}

bool is_status(const ServerPacket& packet, StatusCode code) {
  const auto* status = std::get_if<StatusPacket>(&packet);
  return status && status->code == static_cast<std::uint32_t>(code);
}

// A STATUS where a value was expected: the failure it reports.
lib::AppError status_failure(const ServerPacket& packet) {
  // std::get throws if the packet is not a STATUS. Callers come here after ruling out the expected
  // type, and handle_reply lets nothing else through.
  const auto& status = std::get<StatusPacket>(packet);
  if (status.code == static_cast<std::uint32_t>(StatusCode::Ok)) {
    return sftp_error("the server reported success without an answer");
  }
  return sftp_error(status_description(status));
}

// Adapts a typed callback to a completion: `take` turns the expected reply
// into the value; a STATUS becomes its failure.
template <class T, class Packet, class Take>
std::function<void(lib::Result<ServerPacket>)> expecting(Client::Done<T> done, Take take) {
  // Packet must be the variant alternative that matches the `success` type given to send;
  // otherwise a valid reply would reach status_failure and throw there. `take` receives the packet
  // by mutable reference so that it can move strings out of it.
  return [done = std::move(done), take](lib::Result<ServerPacket> reply) {
    if (!reply) return done(reply.error());
    if (auto* packet = std::get_if<Packet>(&reply.value())) return done(take(*packet));
    done(status_failure(reply.value()));
  };
}

// For requests whose `success` type is Status. handle_reply has then already rejected every other
// packet type, which is what makes the unchecked std::get below hold.
std::function<void(lib::Result<ServerPacket>)> expecting_ok(Client::StatusDone done) {
  return [done = std::move(done)](lib::Result<ServerPacket> reply) {
    if (!reply) return done(reply.error());
    const auto& status = std::get<StatusPacket>(reply.value());
    if (status.code == static_cast<std::uint32_t>(StatusCode::Ok)) return done({});
    done(sftp_error(status_description(status)));
  };
}

}  // namespace

Client::Client(ClientOptions options) : options_(std::move(options)) {}

void Client::start(StatusDone on_ready) {
  on_ready_ = std::move(on_ready);
  started_ = true;
  // The version exchange is timed from here, not from construction, so a client may sit unstarted
  // for as long as its owner likes.
  started_at_ = options_.clock();
  PacketWriter init(out_, PacketType::Init);
  init.u32(kProtocolVersion);
  init.finish();
}

// Advances an offset instead of erasing at once, since erasing the front moves all the remaining
// bytes. The sent part is cut off once it exceeds both 64 KiB and half the buffer: with 200 KiB
// queued, 70 KiB sent stays in place, while 110 KiB sent is erased and 90 KiB moves to the front.
// Any view from output() is stale after this call.
void Client::consume_output(std::size_t n) {
  out_sent_ += n;
  if (out_sent_ >= out_.size()) {
    out_.clear();
    out_sent_ = 0;
  } else if (out_sent_ > 64 * 1024 && out_sent_ > out_.size() / 2) {
    out_.erase(0, out_sent_);
    out_sent_ = 0;
  }
}

void Client::receive(std::string_view bytes) {
  if (failure_ || bytes.empty()) return;
  // Whole packets are decoded where they lie; only a packet cut short by the
  // end of `bytes` waits in in_ for the rest.
  if (in_.empty()) {
    const std::size_t used = handle_packets(bytes);
    // Keeps the unfinished tail: of 30 bytes holding a 20-byte packet and the start of another, 10
    // stay for the next call.
    if (!failure_) in_.assign(bytes.substr(used));
  } else {
    in_.append(bytes);
    // handle_packets works on a view into in_, so in_ must not change until it returns. That is
    // why the used bytes are erased afterwards and why callbacks may not call receive.
    const std::size_t used = handle_packets(in_);
    in_.erase(0, used);
  }
  if (failure_) in_.clear();
}

std::size_t Client::handle_packets(std::string_view bytes) {
  std::size_t pos = 0;
  // Stops as soon as a callback or a bad packet ends the session, so packets behind it are not
  // handled. pos never passes the end of `bytes`, so the unsigned subtraction cannot wrap.
  while (!failure_ && bytes.size() - pos >= 4) {
    std::uint32_t length = 0;
    // The length is big-endian and excludes its own four bytes: 00 00 01 02 gives 258, and that
    // packet takes up 262 bytes. The cast to an unsigned byte keeps values above 127 from being
    // sign-extended.
    for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<std::uint8_t>(bytes[pos + i]);
    // Checked before waiting for the body, so an oversized announcement fails at once instead of
    // making in_ grow towards it.
    if (length > kMaxPacketBytes) {
      fail_session(sftp_error("the server sent a packet of " + std::to_string(length) + " bytes, more than " +
                              std::to_string(kMaxPacketBytes)));
      break;
    }
    if (bytes.size() - pos - 4 < length) break;
    handle_packet(bytes.substr(pos + 4, length));
    pos += 4 + length;
  }
  return pos;
}

void Client::close(std::string_view reason) {
  if (!failure_) fail_session(sftp_error(reason));
}

// Picks the earlier of the two limits that apply. With the default limits, a start at 0 s and a
// request at 5 s, the version limit at 30 s comes before the reply limit at 65 s. A limit already
// passed gives zero, and an idle, ready client gives nullopt.
std::optional<SteadyClock::duration> Client::time_to_deadline() const {
  if (failure_ || !started_) return std::nullopt;
  std::optional<SteadyClock::time_point> deadline;
  if (!ready_) deadline = started_at_ + options_.init_timeout;
  if (!pending_.empty()) {
    const auto reply_deadline = last_progress_ + options_.reply_timeout;
    if (!deadline || reply_deadline < *deadline) deadline = reply_deadline;
  }
  if (!deadline) return std::nullopt;
  return std::max(*deadline - options_.clock(), SteadyClock::duration::zero());
}

void Client::check_deadline() {
  if (failure_ || !started_) return;
  const auto now = options_.clock();
  // Compares with >= so that a driver that waited exactly time_to_deadline finds the limit
  // reached, rather than being told to wait zero again.
  if (!ready_ && now >= started_at_ + options_.init_timeout) {
    fail_session(sftp_error("the server did not answer the version exchange within " +
                            std::to_string(options_.init_timeout.count()) + " s"));
  } else if (!pending_.empty() && now >= last_progress_ + options_.reply_timeout) {
    fail_session(
        sftp_error("the server did not answer within " + std::to_string(options_.reply_timeout.count()) + " s"));
  }
}

// The first id is 1. The counter wraps after 4294967295, so an id still held by an old request is
// skipped; reusing it would make two waiting requests indistinguishable.
std::uint32_t Client::next_request_id() {
  do {
    ++last_id_;
  } while (pending_.count(last_id_) != 0);
  return last_id_;
}

template <class WriteBody>
void Client::send(PacketType request, PacketType success, std::uint32_t read_length, WriteBody write_body,
                  Completion complete) {
  // The completion runs inside this call, before the caller gets control back, so callers must be
  // ready for their callback at once.
  if (failure_) return complete(*failure_);
  // Restarts the reply clock when nothing was waiting. Without it, a request made after ten idle
  // minutes would be measured from the last old answer and time out immediately. Further requests
  // leave the clock alone, so sending more cannot postpone the limit.
  if (pending_.empty()) note_progress();
  const std::uint32_t id = next_request_id();
  PacketWriter writer(out_, request);
  writer.u32(id);
  // Runs before send returns, which is why the callers' lambdas can capture their arguments by
  // reference.
  write_body(writer);
  writer.finish();
  // A reply needs a later receive to be handled, so registering after the packet is written cannot
  // miss it.
  pending_.emplace(id, Pending{request, success, read_length, std::move(complete)});
}

void Client::path_request(PacketType request, std::string_view path, PacketType success, Completion complete) {
  send(request, success, 0, [path](PacketWriter& w) { w.string(path); }, std::move(complete));
}

void Client::open(std::string_view path, std::uint32_t pflags, const FileAttrs& attrs, Done<std::string> done) {
  send(
      PacketType::Open, PacketType::Handle, 0,
      [&](PacketWriter& w) {
        w.string(path);
        w.u32(pflags);
        write_attrs(w, attrs);
      },
      expecting<std::string, HandlePacket>(std::move(done), [](HandlePacket& p) { return std::move(p.handle); }));
}

void Client::close_handle(std::string_view handle, StatusDone done) {
  // CLOSE carries a single string, just like the path requests, so the handle goes in the path's
  // place.
  path_request(PacketType::Close, handle, PacketType::Status, expecting_ok(std::move(done)));
}

void Client::read(std::string_view handle, std::uint64_t offset, std::uint32_t length, Done<ReadReply> done) {
  auto complete = [done = std::move(done)](lib::Result<ServerPacket> reply) {
    if (!reply) return done(reply.error());
    if (auto* data = std::get_if<DataPacket>(&reply.value())) return done(ReadReply{std::move(data->data), false});
    // For a READ, an end-of-file status is an ordinary result, so it becomes eof with no data.
    // Other statuses are failures, including OK, which carries no bytes.
    if (is_status(reply.value(), StatusCode::Eof)) return done(ReadReply{{}, true});
    done(status_failure(reply.value()));
  };
  send(
      PacketType::Read, PacketType::Data, length,
      [&](PacketWriter& w) {
        w.string(handle);
        w.u64(offset);
        w.u32(length);
      },
      std::move(complete));
}

void Client::write(std::string_view handle, std::uint64_t offset, std::string_view data, StatusDone done) {
  send(
      PacketType::Write, PacketType::Status, 0,
      [&](PacketWriter& w) {
        w.string(handle);
        w.u64(offset);
        w.string(data);
      },
      expecting_ok(std::move(done)));
}

void Client::opendir(std::string_view path, Done<std::string> done) {
  path_request(PacketType::Opendir, path, PacketType::Handle,
               expecting<std::string, HandlePacket>(std::move(done),
                                                    [](HandlePacket& p) { return std::move(p.handle); }));
}

void Client::readdir(std::string_view handle, Done<DirBatch> done) {
  auto complete = [done = std::move(done)](lib::Result<ServerPacket> reply) {
    if (!reply) return done(reply.error());
    if (auto* names = std::get_if<NamePacket>(&reply.value())) return done(DirBatch{std::move(names->names), false});
    // The end of the directory arrives as a status instead of a name batch. An empty name batch is
    // therefore not the end: it gives `end` false.
    if (is_status(reply.value(), StatusCode::Eof)) return done(DirBatch{{}, true});
    done(status_failure(reply.value()));
  };
  path_request(PacketType::Readdir, handle, PacketType::Name, std::move(complete));
}

void Client::stat(std::string_view path, Done<FileAttrs> done) {
  path_request(PacketType::Stat, path, PacketType::Attrs,
               expecting<FileAttrs, AttrsPacket>(std::move(done), [](AttrsPacket& p) { return p.attrs; }));
}

void Client::lstat(std::string_view path, Done<FileAttrs> done) {
  path_request(PacketType::Lstat, path, PacketType::Attrs,
               expecting<FileAttrs, AttrsPacket>(std::move(done), [](AttrsPacket& p) { return p.attrs; }));
}

void Client::realpath(std::string_view path, Done<std::string> done) {
  path_request(PacketType::Realpath, path, PacketType::Name,
               expecting<std::string, NamePacket>(std::move(done), [](NamePacket& p) -> lib::Result<std::string> {
                 // `take` returns a Result here so that a well-formed reply with no names becomes
                 // this request's failure, and the session goes on.
                 if (p.names.empty()) return sftp_error("the server answered REALPATH without a name");
                 return std::move(p.names.front().filename);
               }));
}

void Client::mkdir(std::string_view path, const FileAttrs& attrs, StatusDone done) {
  send(
      PacketType::Mkdir, PacketType::Status, 0,
      [&](PacketWriter& w) {
        w.string(path);
        write_attrs(w, attrs);
      },
      expecting_ok(std::move(done)));
}

void Client::rename(std::string_view from, std::string_view to, StatusDone done) {
  send(
      PacketType::Rename, PacketType::Status, 0,
      [&](PacketWriter& w) {
        w.string(from);
        w.string(to);
      },
      expecting_ok(std::move(done)));
}

void Client::posix_rename(std::string_view from, std::string_view to, StatusDone done) {
  send(
      PacketType::Extended, PacketType::Status, 0,
      [&](PacketWriter& w) {
        // An extended request names its extension first, and the fields after it belong to that
        // extension. Nothing here checks has_extension, so the caller must.
        w.string(kPosixRenameExtension);
        w.string(from);
        w.string(to);
      },
      expecting_ok(std::move(done)));
}

bool Client::has_extension(std::string_view name) const {
  return std::find(extensions_.begin(), extensions_.end(), name) != extensions_.end();
}

void Client::remove(std::string_view path, StatusDone done) {
  path_request(PacketType::Remove, path, PacketType::Status, expecting_ok(std::move(done)));
}

void Client::rmdir(std::string_view path, StatusDone done) {
  path_request(PacketType::Rmdir, path, PacketType::Status, expecting_ok(std::move(done)));
}

void Client::handle_packet(std::string_view body) {
  auto packet = decode_server_packet(body);
  if (!packet) return fail_session(packet.error());
  // Until the version is settled, replies are not looked up, even if requests are already waiting.
  if (!ready_) return handle_version(packet.value());
  handle_reply(std::move(packet).value());
}

void Client::handle_version(const ServerPacket& packet) {
  const auto* version = std::get_if<VersionPacket>(&packet);
  if (!version) {
    return fail_session(sftp_error("the server sent " + packet_type_name(packet_type(packet)) + " before VERSION"));
  }
  if (version->version != kProtocolVersion) {
    return fail_session(sftp_error("the server speaks protocol version " + std::to_string(version->version) +
                                   ", not " + std::to_string(kProtocolVersion)));
  }
  ready_ = true;
  // Stored before on_ready_ runs, so that callback can already ask has_extension.
  for (const auto& [name, data] : version->extensions) extensions_.push_back(name);
  // Emptied before the call, so a close made inside the callback does not notify it again through
  // fail_session.
  if (on_ready_) std::exchange(on_ready_, nullptr)({});
}

void Client::handle_reply(ServerPacket packet) {
  const PacketType type = packet_type(packet);
  const std::uint32_t id = reply_id(packet);
  if (type == PacketType::Version) return fail_session(sftp_error("the server sent a second VERSION"));
  auto it = pending_.find(id);
  if (it == pending_.end()) {
    return fail_session(sftp_error("the server answered request " + std::to_string(id) +
                                   ", which is not waiting for an answer"));
  }
  const Pending& pending = it->second;
  // STATUS is accepted for any request, since it can report a failure. On a mismatch the request
  // is still in pending_, so fail_session completes it along with the others.
  if (type != PacketType::Status && type != pending.success) {
    return fail_session(sftp_error("the server answered " + packet_type_name(pending.request) + " with " +
                                   packet_type_name(type)));
  }
  // Asking for 100 bytes and getting 100 or fewer is fine; 101 would overrun what the caller
  // planned for and ends the session.
  if (const auto* data = std::get_if<DataPacket>(&packet); data && data->data.size() > pending.read_length) {
    return fail_session(sftp_error("the server sent " + std::to_string(data->data.size()) +
                                   " bytes for a read of " + std::to_string(pending.read_length)));
  }
  // The entry is removed before its callback runs, because the callback may send new requests and
  // so change the map, or call close, which would otherwise complete this request a second time.
  Completion complete = std::move(it->second.complete);
  pending_.erase(it);
  note_progress();
  complete(std::move(packet));
}

// failure_ is set and pending_ emptied before any callback runs. A request issued from one of them
// then fails at once in send instead of being added to the map being walked. The waiting requests
// complete in the map's order, which need not be the order they were sent.
void Client::fail_session(lib::AppError error) {
  failure_ = error;
  auto pending = std::move(pending_);
  pending_.clear();
  if (on_ready_) std::exchange(on_ready_, nullptr)(error);
  for (auto& [id, request] : pending) request.complete(error);
}

void Client::note_progress() { last_progress_ = options_.clock(); }

}  // namespace sftp
