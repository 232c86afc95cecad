#include <cstdio>
#include <utility>

#include "lib/debug_quote.h"
#include "ssh/connection_actor.h"

// The actor's side of the channels: opening them step by step, moving the
// consumers' bytes out and the peer's bytes in, and ending them.
namespace ssh {
namespace {

using Kind = ChannelEvent::Kind;

// libssh's largest channel data packet.
constexpr std::size_t CHANNEL_PACKET_BYTES = 32768;

ChannelRecord& record_of(void* userdata) { return *static_cast<ChannelRecord*>(userdata); }

// What a channel still opening was waiting for, as its failures name it.
std::string opening_step_name(ChannelRecord::Step step) {
  switch (step) {
    case ChannelRecord::Step::Pty: return "request pty";
    case ChannelRecord::Step::Shell: return "request shell";
    case ChannelRecord::Step::Subsystem: return "request subsystem";
    default: return "channel open";
  }
}

ChannelEvent note(Kind kind) {
  ChannelEvent event;
  event.kind = kind;
  return event;
}

}  // namespace

void ConnectionActor::install_callbacks(ChannelRecord& record) {
  ssh_callbacks_init(&record.callbacks);
  record.callbacks.userdata = &record;
  record.callbacks.channel_eof_function = [](ssh_session, ssh_channel, void* userdata) {
    record_of(userdata).notes.push_back(note(Kind::Eof));
  };
  record.callbacks.channel_close_function = [](ssh_session, ssh_channel, void* userdata) {
    record_of(userdata).remote_closed = true;
  };
  record.callbacks.channel_exit_status_function = [](ssh_session, ssh_channel, int status, void* userdata) {
    ChannelEvent event = note(Kind::ExitStatus);
    event.exit_status = status;
    record_of(userdata).notes.push_back(std::move(event));
  };
  record.callbacks.channel_exit_signal_function = [](ssh_session, ssh_channel, const char* signal, int,
                                                      const char*, const char*, void* userdata) {
    ChannelEvent event = note(Kind::ExitSignal);
    event.signal = signal != nullptr ? signal : "";
    record_of(userdata).notes.push_back(std::move(event));
  };
  ssh_set_channel_callbacks(record.channel, &record.callbacks);
}

void ConnectionActor::service_channels() {
  for (auto it = channels_.begin(); it != channels_.end();) {
    ChannelRecord& record = *it;
    if (record.step == ChannelRecord::Step::Open) {
      pump(record);
    } else if (record.step != ChannelRecord::Step::Ending) {
      open_step(record);
      check_open_deadline(record);
    }
    if (record.step == ChannelRecord::Step::Ending && record.closed_pending &&
        deliver(record, note(Kind::Closed))) {
      record.closed_pending = false;
    }
    if (finished(record)) {
      free_channel(record);
      // Nothing more comes: the consumer's queue ends after what it holds.
      record.shared->events_tx.reset();
      it = channels_.erase(it);
    } else {
      ++it;
    }
  }
}

void ConnectionActor::fail_open(ChannelRecord& record, const std::string& what,
                                std::optional<ChannelRefusal> refusal) {
  const bool lost = !session_ || !ssh_is_connected(session_.get());
  auto opened = std::move(record.opened);
  record.opened = nullptr;
  record.step = ChannelRecord::Step::Ending;
  {
    std::lock_guard lock(record.shared->mutex);
    record.shared->closed = true;
  }
  if (opened) opened(ChannelOpened{nullptr, what, lost, std::move(refusal)});
}

bool ConnectionActor::session_channel_open() const {
  for (const ChannelRecord& other : channels_) {
    const bool session_kind = !std::holds_alternative<ChannelRequest::DirectTcpip>(other.request.kind);
    const bool past_open = other.step != ChannelRecord::Step::OpenSession && other.step != ChannelRecord::Step::Ending;
    if (session_kind && past_open && other.channel != nullptr) return true;
  }
  return false;
}

void ConnectionActor::fail_refused(ChannelRecord& record) {
  const std::string error = ssh_get_error(session_.get());
  auto refusal = channel_refusal(error);
  if (!refusal) return fail_open(record, "channel open: " + error);
  const std::string words = refusal->words.empty() ? "" : " (" + lib::escape_controls(refusal->words) + ")";
  std::string what;
  if (const auto* target = std::get_if<ChannelRequest::DirectTcpip>(&record.request.kind)) {
    what = "the server refused a channel to " + target->host + ":" + std::to_string(target->port);
  } else if (refusal->refuses_kind() && session_channel_open()) {
    // Some servers (tinysshd, sshd with MaxSessions 1) allow one session
    // channel per connection; the one in use is the tab or panel already open.
    what = "the server refused a second session on this connection";
  } else {
    what = "the server refused a session channel";
  }
  fail_open(record, "channel open: " + what + words, std::move(refusal));
}

void ConnectionActor::check_open_deadline(ChannelRecord& record) {
  if (!record.opened || now() < record.open_deadline) return;
  // A late answer finds the channel freed; libssh then drops it.
  fail_open(record, opening_step_name(record.step) + ": the server did not answer within " +
                        std::to_string(CHANNEL_OPEN_LIMIT.count()) + " s");
}

void ConnectionActor::open_step(ChannelRecord& record) {
  using Step = ChannelRecord::Step;
  ssh_channel channel = record.channel;
  auto error = [&] { return std::string(ssh_get_error(session_.get())); };
  for (;;) {
    int rc = SSH_ERROR;
    switch (record.step) {
      case Step::OpenSession:
        rc = ssh_channel_open_session(channel);
        if (rc == SSH_ERROR) return fail_refused(record);
        if (rc == SSH_OK) {
          record.step = std::holds_alternative<ChannelRequest::Shell>(record.request.kind) ? Step::Pty : Step::Subsystem;
        }
        break;
      case Step::OpenForward: {
        const auto& target = std::get<ChannelRequest::DirectTcpip>(record.request.kind);
        rc = ssh_channel_open_forward(channel, target.host.c_str(), target.port, target.originator_host.c_str(),
                                      target.originator_port);
        if (rc == SSH_ERROR) return fail_refused(record);
        if (rc == SSH_OK) record.step = Step::Open;
        break;
      }
      case Step::Pty: {
        const auto& shell = std::get<ChannelRequest::Shell>(record.request.kind);
        rc = ssh_channel_request_pty_size(channel, shell.term.c_str(), shell.cols, shell.rows);
        if (rc == SSH_ERROR) return fail_open(record, "request pty: " + error());
        if (rc == SSH_OK) record.step = Step::Shell;
        break;
      }
      case Step::Shell:
        rc = ssh_channel_request_shell(channel);
        if (rc == SSH_ERROR) return fail_open(record, "request shell: " + error());
        if (rc == SSH_OK) record.step = Step::Open;
        break;
      case Step::Subsystem: {
        const auto& subsystem = std::get<ChannelRequest::Subsystem>(record.request.kind);
        rc = ssh_channel_request_subsystem(channel, subsystem.name.c_str());
        // The server saying no is not the request failing to go out.
        if (rc == SSH_ERROR && ssh_get_error_code(session_.get()) == SSH_REQUEST_DENIED) {
          return fail_open(record, "subsystem refused: " + error());
        }
        if (rc == SSH_ERROR) return fail_open(record, "request subsystem: " + error());
        if (rc == SSH_OK) record.step = Step::Open;
        break;
      }
      case Step::Open:
      case Step::Ending:
        return;
    }
    if (rc == SSH_AGAIN) return;
    if (record.step == Step::Open) {
      auto opened = std::move(record.opened);
      record.opened = nullptr;
      opened(ChannelOpened::opened(std::make_shared<Channel>(record.shared)));
      return pump(record);
    }
  }
}

void ConnectionActor::pump(ChannelRecord& record) {
  detail::ChannelShared& shared = *record.shared;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> resize;
  bool eof_requested = false;
  bool close_requested = false;
  {
    std::lock_guard lock(shared.mutex);
    for (Bytes& bytes : shared.outgoing) record.pending.push_back(std::move(bytes));
    shared.outgoing.clear();
    resize = std::exchange(shared.resize, std::nullopt);
    eof_requested = shared.eof_requested;
    close_requested = shared.close_requested;
  }
  // The consumer is gone: end-of-file, then CHANNEL_CLOSE, and no more
  // events for it. One that ended its side with end-of-file first (a
  // forwarded connection) still has its last bytes written.
  if (close_requested && !(eof_requested && !record.pending.empty() && !record.remote_closed)) {
    std::lock_guard lock(shared.mutex);
    shared.closed = true;
    record.step = ChannelRecord::Step::Ending;
    record.closed_pending = false;
    return;
  }
  if (resize) ssh_channel_change_pty_size(record.channel, resize->first, resize->second);
  write_pending(record);
  if (eof_requested && record.pending.empty() && !record.eof_sent) {
    ssh_channel_send_eof(record.channel);
    record.eof_sent = true;
  }
  if (close_requested) return;
  if (!read_into_queue(record)) return;
  if (!server_key_pinned()) return;
  while (!record.notes.empty()) {
    if (!deliver(record, record.notes.front())) return;
    record.notes.pop_front();
  }
  if (record.remote_closed || ssh_channel_is_closed(record.channel)) end_channel(record, false);
}

void ConnectionActor::write_pending(ChannelRecord& record) {
  // Small pieces (keystrokes, a forward's socket reads) go out together, up
  // to one packet's worth: fewer packets for the same bytes.
  while (record.pending.size() >= 2 &&
         record.pending[0].size() + record.pending[1].size() <= CHANNEL_PACKET_BYTES) {
    Bytes& front = record.pending.front();
    front.insert(front.end(), record.pending[1].begin(), record.pending[1].end());
    record.pending.erase(record.pending.begin() + 1);
  }
  // Bytes that left the outgoing buffer: written, or dropped after a failure.
  std::size_t written = 0;
  while (!record.pending.empty()) {
    const Bytes& front = record.pending.front();
    const std::uint32_t window = ssh_channel_window_size(record.channel);
    if (window == 0) break;
    const std::size_t left = front.size() - record.pending_offset;
    const auto chunk = static_cast<std::uint32_t>(std::min<std::size_t>(left, window));
    const int n = ssh_channel_write(record.channel, front.data() + record.pending_offset, chunk);
    if (n == SSH_ERROR) {
      written += drop_pending(record);
      break;
    }
    if (n <= 0) break;
    record.write_failing = false;
    written += static_cast<std::size_t>(n);
    record.pending_offset += static_cast<std::size_t>(n);
    if (record.pending_offset == front.size()) {
      record.pending.pop_front();
      record.pending_offset = 0;
    }
  }
  if (written == 0) return;
  bool announce = false;
  {
    std::lock_guard lock(record.shared->mutex);
    record.shared->outgoing_bytes -= written;
    if (record.shared->writable_wanted && record.shared->outgoing_bytes < Channel::WRITE_LIMIT) {
      record.shared->writable_wanted = false;
      announce = true;
    }
  }
  // A consumer waiting for room hears of it even when its queue is full
  // now: the note goes out with the others once the queue has room.
  if (announce && !deliver(record, note(Kind::Writable))) record.notes.push_back(note(Kind::Writable));
}

std::size_t ConnectionActor::drop_pending(ChannelRecord& record) {
  // The error may carry the server's own words. A dying session fails
  // every round until its end is read: one line says it.
  if (!std::exchange(record.write_failing, true)) {
    std::fprintf(stderr, "[ssh] write to channel failed: %s\n", lib::debug_quote(ssh_get_error(session_.get())).c_str());
  }
  // These bytes can go nowhere. The channel's end follows from what is
  // read: the peer's close (after the output and exit status still to
  // come) or the loss of the session.
  std::size_t dropped = 0;
  for (const Bytes& bytes : record.pending) dropped += bytes.size();
  dropped -= record.pending_offset;
  record.pending.clear();
  record.pending_offset = 0;
  return dropped;
}

bool ConnectionActor::deliver(ChannelRecord& record, ChannelEvent event) {
  detail::ChannelShared& shared = *record.shared;
  if (shared.events_rx.len() >= Channel::EVENT_CAPACITY) {
    shared.paused.store(true);
    // The consumer may have taken one between the look and the flag.
    if (shared.events_rx.len() >= Channel::EVENT_CAPACITY) return false;
    shared.paused.store(false);
  }
  return shared.events_tx.try_send(std::move(event)) == tab::TrySendStatus::Sent;
}

bool ConnectionActor::read_into_queue(ChannelRecord& record) {
  // A read or a poll of one stream may take in packets for the other (libssh
  // reads the socket inside them), so passes repeat until one took in no
  // packet and found both streams empty. Bytes left in libssh's buffer would
  // wait for the next wake-up, or come after the end-of-file noted meanwhile.
  for (;;) {
    const std::uint64_t packets = received_.in_packets;
    bool read_some = false;
    for (int stderr_stream = 0; stderr_stream < 2; ++stderr_stream) {
      for (;;) {
        if (record.shared->events_rx.len() >= Channel::EVENT_CAPACITY) {
          record.shared->paused.store(true);
          if (record.shared->events_rx.len() >= Channel::EVENT_CAPACITY) return false;
          record.shared->paused.store(false);
        }
        const int n = ssh_channel_read_nonblocking(record.channel, read_buffer_.data(),
                                                   static_cast<std::uint32_t>(read_buffer_.size()), stderr_stream);
        // Nothing now, end of file, or a failure that the channel's or the
        // session's end reports.
        if (n <= 0) break;
        // The read may have run a re-key and then taken bytes sent under it.
        if (!server_key_pinned()) return false;
        read_some = true;
        ChannelEvent event = note(Kind::Data);
        event.bytes.assign(read_buffer_.begin(), read_buffer_.begin() + n);
        event.extended = stderr_stream == 1;
        deliver(record, std::move(event));
      }
    }
    const bool buffered = ssh_channel_poll(record.channel, 0) > 0 || ssh_channel_poll(record.channel, 1) > 0;
    const bool took_packets = received_.in_packets != packets;
    if (!buffered && !took_packets) return true;
    // Bytes that libssh holds but will not hand out: the channel's end
    // follows.
    if (!read_some && !took_packets) return true;
  }
}

void ConnectionActor::end_channel(ChannelRecord& record, bool lost) {
  if (record.opened) return fail_open(record, opening_step_name(record.step) + ": connection lost");
  if (record.step == ChannelRecord::Step::Ending) return;
  record.step = ChannelRecord::Step::Ending;
  record.notes.clear();
  bool consumer_gone = false;
  {
    std::lock_guard lock(record.shared->mutex);
    record.shared->closed = true;
    consumer_gone = record.shared->close_requested;
  }
  if (consumer_gone) return;
  ChannelEvent closed = note(Kind::Closed);
  closed.lost = lost;
  record.closed_pending = !deliver(record, std::move(closed));
}

bool ConnectionActor::finished(const ChannelRecord& record) const {
  return record.step == ChannelRecord::Step::Ending && !record.closed_pending;
}

void ConnectionActor::free_channel(ChannelRecord& record) {
  if (record.channel == nullptr) return;
  if (session_ && ssh_is_connected(session_.get()) && !ssh_channel_is_closed(record.channel)) {
    ssh_channel_close(record.channel);
  }
  ssh_remove_channel_callbacks(record.channel, &record.callbacks);
  ssh_channel_free(record.channel);
  record.channel = nullptr;
}

}  // namespace ssh
