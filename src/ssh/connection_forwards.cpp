/*
 * Splits the configured forwards at session start: remote ones queue up in remote_requests_, the
 * others run as tasks in forward_tasks_ that get their channels by posting commands to the actor.
 * The queue is worked through one request at a time, and a pending answer is picked up by a later
 * call. When the server opens a channel for a remote forward, the message callback accepts it,
 * matches it against remote_forwards_ and hands it to a thread that serves it.
 */
#include <libssh/server.h>

#include <cstdio>

#include "lib/debug_quote.h"
#include "ssh/connection_actor.h"
#include "ssh/forward/forward_connections.h"

// The actor's side of the port forwards: brought up at every session start,
// stopped when the session ends, and the channels the server opens for the
// remote forwards.
namespace ssh {

void ConnectionActor::start_forwards() {
  // Held weakly so that a forward's opener does not keep the actor alive. The generation is copied
  // now, so a later open still names the session this forward was started with.
  std::weak_ptr<ConnectionActor> weak = weak_from_this();
  const std::uint64_t generation = generation_;
  ForwardContext context{host_id_, services_.emitter, services_.clock,
                         [weak, generation](ChannelRequest::DirectTcpip target, PooledConnection::Opened done) {
                           auto self = weak.lock();
                           // Answered even here, because the caller may be blocked until `done`
                           // runs, as open_direct_tcpip is.
                           if (!self) return done(ChannelOpened::connection_lost());
                           self->post(command::OpenChannel{generation, ChannelRequest{std::move(target)}, std::move(done)});
                         }};
  for (const wire::SshForwardConfig& forward : config_.forwards) {
    if (forward.kind == wire::SshForwardKind::Remote) {
      remote_requests_.push_back(forward);
    } else if (auto task = run_forward(forward, context)) {
      forward_tasks_.push_back(std::move(task));
    }
  }
}

void ConnectionActor::stop_forwards() {
  forward_tasks_.clear();
  remote_requests_.clear();
  remote_request_deadline_.reset();
}

void ConnectionActor::give_up_remote_forwards() {
  const ForwardContext context{host_id_, services_.emitter, services_.clock, nullptr};
  const wire::SshForwardConfig& front = remote_requests_.front();
  report_forward_error(context, front.id,
                       "tcpip_forward " + front.bind_host + ": the server did not answer within " +
                           std::to_string(CHANNEL_OPEN_LIMIT.count()) + " s");
  // libssh keeps one global request in flight and would hand a late answer
  // to the next one: the others are not asked on this session.
  for (std::size_t i = 1; i < remote_requests_.size(); ++i) {
    report_forward_error(context, remote_requests_[i].id,
                         "tcpip_forward " + remote_requests_[i].bind_host +
                             ": not asked, the server left an earlier forward request unanswered");
  }
  remote_requests_.clear();
  remote_request_deadline_.reset();
}

void ConnectionActor::request_remote_forwards() {
  while (!remote_requests_.empty()) {
    const wire::SshForwardConfig& forward = remote_requests_.front();
    // Set only on the first try: the calls that follow SSH_AGAIN repeat the same front entry
    // against the same deadline, so retrying does not extend it.
    if (!remote_request_deadline_) remote_request_deadline_ = now() + CHANNEL_OPEN_LIMIT;
    int assigned = 0;
    const int rc = ssh_channel_listen_forward(session_.get(), forward.bind_host.c_str(), forward.bind_port, &assigned);
    if (rc == SSH_AGAIN) {
      // Giving up empties the queue and leaves `forward` dangling, so nothing after it may use the
      // reference.
      if (now() >= *remote_request_deadline_) give_up_remote_forwards();
      return;
    }
    // This request has its answer, so the next entry starts with a full limit of its own.
    remote_request_deadline_.reset();
    if (rc == SSH_OK) {
      // libssh reports the port only when the server picked it.
      const int port = forward.bind_port != 0 ? forward.bind_port : assigned;
      std::fprintf(stderr, "[ssh] remote forward requested: server listening on %s:%u (assigned %d)\n",
                   forward.bind_host.c_str(), forward.bind_port, port);
    } else {
      report_forward_error(ForwardContext{host_id_, services_.emitter, services_.clock, nullptr}, forward.id,
                           "tcpip_forward " + forward.bind_host + ": " + ssh_get_error(session_.get()));
    }
    remote_requests_.pop_front();
  }
}

int ConnectionActor::on_server_message(ssh_session, ssh_message message, void* self) {
  // Until the server's key is pinned, nothing it asks for is acted on; its messages get the
  // default reply.
  if (!static_cast<ConnectionActor*>(self)->server_key_pinned()) {
    ssh_message_reply_default(message);
    return 0;
  }
  if (ssh_message_type(message) == SSH_REQUEST_CHANNEL_OPEN &&
      ssh_message_subtype(message) == SSH_CHANNEL_FORWARDED_TCPIP) {
    static_cast<ConnectionActor*>(self)->on_forwarded_tcpip(message);
    return 0;
  }
  // Agent, X11 and the other channels and requests were never asked for.
  ssh_message_reply_default(message);
  // Returning 0 tells libssh that the message is dealt with, so it sends no reply of its own.
  return 0;
}

void ConnectionActor::on_forwarded_tcpip(ssh_message message) {
  const char* address = ssh_message_channel_request_open_destination(message);
  // Copied, because the text belongs to the message; a missing address becomes an empty one.
  const std::string connected_address = address != nullptr ? address : "";
  const int connected_port = ssh_message_channel_request_open_destination_port(message);
  ssh_channel accepted = ssh_message_channel_request_open_reply_accept(message);
  if (accepted == nullptr) return;
  ChannelRecord& record = add_channel(accepted);
  record.step = ChannelRecord::Step::Open;
  install_callbacks(record);
  auto channel = std::make_shared<Channel>(record.shared);
  const auto entry =
      match_remote_forward(remote_forwards_, connected_address, static_cast<std::uint16_t>(connected_port));
  if (!entry) {
    std::fprintf(stderr, "[ssh] unsolicited forwarded-tcpip to %s:%d\n", lib::escape_controls(connected_address).c_str(),
                 connected_port);
    channel->close();
    return;
  }
  // Dialling the target and pumping both block, so they must not run inside the libssh callback.
  // The entry is copied and does not depend on remote_forwards_ staying unchanged.
  start_forward_thread([entry = *entry, channel = std::move(channel)]() mutable {
    serve_remote_forward_channel(entry.target_host, entry.target_port, std::move(channel));
  });
}

}  // namespace ssh
