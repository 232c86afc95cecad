/*
 * Runs one SSH connection on a thread of its own. Other threads queue commands and raise a wake
 * descriptor; the loop serves the queue, moves channel data, then polls the live session, makes a
 * connect attempt or sleeps. A connect attempt blocks inside the loop but does its waiting through
 * `wait`, so commands and a close request still get through. A lost session leads to a reconnect
 * with a growing back-off, while `closing_` ends the loop and leads to `shut_down`. Session,
 * channels and waiters belong to the loop's thread and have no lock; the queue and `ended_` are
 * guarded by `mutex_`.
 */
#include "ssh/connection_actor.h"

#include <libssh/server.h>
#include <poll.h>
#include <pthread.h>

#include <cstdio>

#include "wire/events/event_names.h"
#include "lib/app_error.h"
#include "ssh/connection_threads.h"
#include "ssh/emit_event.h"
#include "ssh/error_kind.h"
#include "ssh/settings_secrets.h"

namespace ssh {
namespace {

constexpr const char* CONNECTION_CLOSED = "connection closed";

lib::AppError ssh_error(std::string text) { return lib::AppError::Ssh{std::move(text)}; }

}  // namespace

// Members are built in the order the class declares them: `host_id_` reads the parameter before
// `config_` takes it over, and the later ones must read `config_`, since `config` has been moved
// from by then.
ConnectionActor::ConnectionActor(wire::SshConnectConfig config, ConnectionServices services,
                                 std::shared_ptr<std::atomic<bool>> closed)
    : end_reason_(CONNECTION_CLOSED),
      host_id_(config.host_id),
      config_(std::move(config)),
      services_(std::move(services)),
      closed_(std::move(closed)),
      known_fingerprint_(config_.stored_fingerprint),
      remote_forwards_(remote_forward_list(config_.forwards)) {}

ConnectionActor::~ConnectionActor() {
  // Zero means that `start` registered no watch.
  if (clock_watch_ != 0) services_.clock->unwatch(clock_watch_);
  wipe_secrets(config_);
}

void ConnectionActor::start() {
  // A jump of a test clock wakes the actor so that it sees its deadlines.
  std::weak_ptr<ConnectionActor> weak = weak_from_this();
  // A strong reference here would let the clock keep the actor alive, and the destructor that
  // removes the watch would not run.
  clock_watch_ = services_.clock->watch([weak] {
    if (auto self = weak.lock()) self->wake();
  });
  ConnectionThreads& threads = ConnectionThreads::instance();
  const std::uint64_t registration = threads.started([weak] {
    if (auto self = weak.lock()) self->request_close();
  });
  try {
    // The captured reference keeps the actor alive for as long as `run` needs it, even when the
    // other owners have let go.
    thread_ = std::thread([self = shared_from_this(), &threads, registration]() mutable {
      pthread_setname_np(pthread_self(), "ssh-connection");
      self->run();
      // Dropped before the thread is reported as ended: if this was the last reference, the
      // destructor and its wiping of secrets are over by then.
      self.reset();
      threads.ended(registration);
    });
  } catch (...) {
    // No thread came into being, so nobody else would take the registration back.
    threads.ended(registration);
    throw;
  }
  // The thread holds its own reference and ends by itself once closing.
  thread_.detach();
}

// May block its caller. A command is either queued for the actor or, once `ended_` is set,
// answered right here on the calling thread.
void ConnectionActor::post(Command command) {
  {
    std::unique_lock lock(mutex_);
    not_full_.wait(lock, [&] { return commands_.size() < COMMAND_CAPACITY || ended_; });
    if (!ended_) {
      commands_.push_back(std::move(command));
      // Unlocked first, so that the woken actor does not run straight into a mutex still held
      // here.
      lock.unlock();
      wake_.wake();
      return;
    }
  }
  refuse(command);
}

// Reads `end_reason_` without the lock, which works because the reason is final before `ended_` is
// set. MarkLost has no callback and is simply dropped.
void ConnectionActor::refuse(Command& command) const {
  if (auto* c = std::get_if<command::EnsureConnected>(&command)) c->done(ssh_error(end_reason_));
  if (auto* c = std::get_if<command::OpenChannel>(&command)) c->done(ChannelOpened::connection_lost());
}

void ConnectionActor::request_close() {
  // The flag goes up before the wake-up, so the round that follows sees it. `closing_` is left to
  // the actor thread, which sets it in `serve_commands`.
  close_requested_.store(true);
  not_full_.notify_all();
  wake_.wake();
}

void ConnectionActor::run() {
  while (!closing_) {
    // What woke the loop so far is served in this round.
    (void)wake_.take_drained();
    serve_commands();
    if (closing_) break;
    service_channels();
    if (closing_) break;
    if (session_) {
      request_remote_forwards();
      check_session();
      // Checked again because `check_session` may just have lost the session; the next round then
      // goes to `connect` instead of polling.
      if (session_ && !closing_) wait_with_session();
    } else if (want_connect()) {
      connect();
    } else {
      wait_without_session();
    }
  }
  shut_down();
}

// Runs from the main loop and also from `wait`, in the middle of a connect attempt. The queue is
// taken in one swap, so handlers and their callbacks run without the mutex and blocked posters can
// go on.
void ConnectionActor::serve_commands() {
  if (close_requested_.load()) closing_ = true;
  std::deque<Command> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(commands_);
  }
  not_full_.notify_all();
  for (Command& c : batch) std::visit([this](auto& command) { on(command); }, c);
}

void ConnectionActor::on(command::EnsureConnected& c) {
  // With `newer_than` 3, a live session of generation 3 does not answer and the caller waits for
  // generation 4; with 0 any live session will do, as the first one is generation 1.
  if (session_ && generation_ > c.newer_than) return c.done(generation_);
  if (closing_) return c.done(ssh_error(end_reason_));
  waiters_.push_back(std::move(c.done));
}

void ConnectionActor::on(command::MarkLost& c) {
  // A late report about generation 3 must not take down generation 4. When two users report the
  // same loss, the second finds no session and changes nothing.
  if (closing_ || !session_ || c.generation != generation_) return;
  lose_session();
}

void ConnectionActor::on(command::OpenChannel& c) {
  if (!session_ || c.generation != generation_ || closing_) {
    return c.done(ChannelOpened::connection_lost());
  }
  ChannelRecord& record = add_channel(ssh_channel_new(session_.get()));
  record.request = std::move(c.request);
  record.opened = std::move(c.done);
  record.open_deadline = now() + CHANNEL_OPEN_LIMIT;
  record.step = std::holds_alternative<ChannelRequest::DirectTcpip>(record.request.kind)
                    ? ChannelRecord::Step::OpenForward
                    : ChannelRecord::Step::OpenSession;
  // The record is filled in before this check, so that a failed allocation can still be answered
  // through `opened`.
  if (record.channel == nullptr) return fail_open(record, "channel open: " + std::string(ssh_get_error(session_.get())));
  install_callbacks(record);
}

ChannelRecord& ConnectionActor::add_channel(ssh_channel channel) {
  // List elements stay where they are, so this reference remains valid while further channels are
  // added.
  ChannelRecord& record = channels_.emplace_back();
  record.channel = channel;
  std::weak_ptr<ConnectionActor> weak = weak_from_this();
  record.shared = std::make_shared<detail::ChannelShared>([weak] {
    if (auto self = weak.lock()) self->wake();
  });
  return record;
}

bool ConnectionActor::want_connect() const {
  // The back-off also holds for new waiters: a fresh request does not bring the next attempt
  // forward.
  if (retry_at_ && now() < *retry_at_) return false;
  return !waiters_.empty() || reconnecting_;
}

AttemptOutcome ConnectionActor::attempt(const std::optional<std::string>& known) {
  ScopedSettings settings(config_);
  // The actor passes itself as the waiter, which is how the attempt's waits end up in `wait`
  // below.
  AttemptServices services{this, services_.emitter, services_.prompts, [self = weak_from_this()] {
                             if (auto s = self.lock()) s->wake();
                           }};
  return connect_and_authenticate(AttemptSettings{host_id_, &settings.config, known}, services);
}

void ConnectionActor::connect() {
  retry_at_.reset();
  connecting_ = true;
  AttemptOutcome outcome = attempt(known_fingerprint_);
  // The server hung up while the user made up their mind: once more, with
  // the key they trusted and no second question.
  if (outcome.retry_trusted && !closing_) {
    const std::string trusted = outcome.fingerprint;
    outcome = attempt(trusted);
    // The second attempt was given the key as known and so reports no acceptance of its own.
    // Without this, `store_session` would not remember the key for later reconnects.
    if (outcome.session) outcome.accepted_now = true;
  }
  connecting_ = false;
  // The last user went while this attempt ran: keep no session.
  if (outcome.cancelled || closing_ || close_requested_.load()) {
    closing_ = true;
    return;
  }
  if (outcome.session) return store_session(std::move(outcome));
  // Another key behind a trusted address: asking that server again and
  // again would only repeat the mismatch dialog.
  if (outcome.key_mismatch && was_connected_) {
    std::fprintf(stderr, "[ssh] host %lld presented another key on reconnecting; ending the connection\n",
                 static_cast<long long>(host_id_));
    return end_for_good(HOST_KEY_CHANGED);
  }
  const std::string display = lib::to_string(ssh_error(outcome.error));
  // A refused login on a reconnect would only lock the account out; a
  // login the server left unanswered is tried again.
  const bool for_good =
      !was_connected_ || (error_kind(display) == wire::SshErrorKind::Auth && !outcome.server_quiet);
  fail_connect(outcome.error, for_good);
}

void ConnectionActor::store_session(AttemptOutcome outcome) {
  if (outcome.accepted_now) known_fingerprint_ = outcome.fingerprint;
  session_ = std::move(outcome.session);
  ++generation_;
  was_connected_ = true;
  reconnecting_ = false;
  backoff_secs_ = 1;
  sent_ = {};
  received_ = {};
  // libssh counts into these members through the pointers from now on; `keepalive` reads the
  // incoming packet count.
  ssh_set_counters(session_.get(), &sent_, &received_);
  watch_key_exchanges();
  event_ = ssh_event_new();
  ssh_event_add_session(event_, session_.get());
  // The wake descriptor sits in the same event as the session, so a posted command interrupts
  // `ssh_event_dopoll`.
  ssh_event_add_fd(
      event_, wake_.fd(), POLLIN,
      [](socket_t, int, void* fd) {
        static_cast<WakeFd*>(fd)->drain();
        return 0;
      },
      &wake_);
  const TimePoint t = now();
  next_check_ = t + MONITOR_INTERVAL;
  next_keepalive_ = t + KEEPALIVE_INTERVAL;
  packets_at_keepalive_ = received_.in_packets;
  keepalive_misses_ = 0;
  ssh_set_message_callback(session_.get(), &ConnectionActor::on_server_message, this);
  start_forwards();
  emit_to_all(services_.emitter, wire::events::SSH_CONNECTED,
              wire::SshConnectedEvent{host_id_, config_.label});
  // Comes last, when the session is fully set up: callers use this generation at once to open
  // channels.
  answer_waiters(generation_);
}

void ConnectionActor::fail_connect(const std::string& error, bool for_good) {
  if (!for_good) {
    // A failed reconnect is retried quietly after the back-off.
    retry_at_ = now() + std::chrono::seconds(backoff_secs_);
    // The delay just used is doubled for the next failure: 1, 2, 4, 8 seconds and so on up to the
    // cap. `store_session` sets it back to 1. Waiters stay unanswered meanwhile.
    backoff_secs_ = std::min(backoff_secs_ * 2, BACKOFF_CAP_SECONDS);
    return;
  }
  const std::string display = lib::to_string(ssh_error(error));
  emit_to_all(services_.emitter, wire::events::SSH_CONNECT_ERROR,
              wire::SshConnectErrorEvent{host_id_, config_.label, config_.hostname, display, error_kind(display)});
  // Set before the waiters are answered, so that a callback looking at the flag already finds the
  // connection closed.
  closed_->store(true);
  closing_ = true;
  answer_waiters(ssh_error(error));
}

void ConnectionActor::end_for_good(std::string reason) {
  closed_->store(true);
  closing_ = true;
  end_reason_ = std::move(reason);
  answer_waiters(ssh_error(end_reason_));
}

void ConnectionActor::answer_waiters(const lib::Result<std::uint64_t>& result) {
  // The list is emptied before the first callback runs, so no waiter is answered twice.
  std::vector<PooledConnection::Connected> waiting;
  waiting.swap(waiters_);
  for (auto& done : waiting) done(result);
}

// The order matters: channels are ended while the session still exists, the event lets go of the
// session, and channels are freed before the session they belong to. The records stay in
// `channels_`, as a consumer may still be owed its Closed event. No retry time is set, so the
// first reconnect starts at once.
void ConnectionActor::lose_session() {
  stop_forwards();
  for (ChannelRecord& record : channels_) end_channel(record, true);
  if (event_ != nullptr) {
    ssh_event_remove_fd(event_, wake_.fd());
    ssh_event_remove_session(event_, session_.get());
    ssh_event_free(event_);
    event_ = nullptr;
  }
  for (ChannelRecord& record : channels_) free_channel(record);
  session_.reset();
  reconnecting_ = true;
  emit_to_all(services_.emitter, wire::events::SSH_RECONNECTING,
              wire::SshConnectedEvent{host_id_, config_.label});
}

int ConnectionActor::timeout_until(std::optional<TimePoint> deadline) const {
  if (!deadline) return -1;
  // Rounded up, so that 0.4 ms left polls for 1 ms instead of spinning at 0. An overdue deadline
  // gives 0, and a 120-second one is cut to 60000, so callers must check the time again after a
  // poll.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

void ConnectionActor::wait_with_session() {
  // A wake-up drained meanwhile (inside a channel read) still wants its round.
  const int timeout = wake_.take_drained() ? 0 : timeout_until(std::min(next_check_, next_keepalive_));
  const int rc = ssh_event_dopoll(event_, timeout);
  if (rc == SSH_ERROR && !ssh_is_connected(session_.get())) lose_session();
}

void ConnectionActor::wait_without_session() {
  pollfd fd{wake_.fd(), POLLIN, 0};
  if (::poll(&fd, 1, timeout_until(retry_at_)) > 0) wake_.drain();
}

void ConnectionActor::check_session() {
  if (!ssh_is_connected(session_.get())) return lose_session();
  const TimePoint t = now();
  if (t >= next_keepalive_) keepalive();
  // `keepalive` may have lost the session.
  if (!session_ || t < next_check_) return;
  next_check_ = t + MONITOR_INTERVAL;
  // A net under libssh's key-exchange reports.
  (void)server_key_unchanged();
}

void ConnectionActor::keepalive() {
  next_keepalive_ = now() + KEEPALIVE_INTERVAL;
  // Any incoming packet since the last check counts as a sign of life, not just a keepalive's
  // answer. Only intervals without one, in a row, add up to a loss.
  if (received_.in_packets != packets_at_keepalive_) {
    keepalive_misses_ = 0;
  } else if (++keepalive_misses_ >= KEEPALIVE_MISSES) {
    std::fprintf(stderr, "[ssh] host %lld stopped answering keepalives\n", static_cast<long long>(host_id_));
    return lose_session();
  }
  packets_at_keepalive_ = received_.in_packets;
  // libssh keeps one global request in flight per session: a keepalive sent
  // now would take the answer of a pending tcpip-forward request. That
  // request's own answer shows the server is alive meanwhile.
  if (remote_requests_.empty()) ssh_send_keepalive(session_.get());
}

void ConnectionActor::shut_down() {
  closing_ = true;
  answer_waiters(ssh_error(end_reason_));
  std::deque<Command> left;
  {
    std::lock_guard lock(mutex_);
    left.swap(commands_);
    // Set under the same lock as the swap: a command posted concurrently is either in `left` or
    // sees `ended_` and is refused by `post`, so none goes unanswered.
    ended_ = true;
  }
  not_full_.notify_all();
  for (Command& c : left) refuse(c);
  stop_forwards();
  for (ChannelRecord& record : channels_) end_channel(record, true);
  if (event_ != nullptr) {
    ssh_event_remove_fd(event_, wake_.fd());
    ssh_event_remove_session(event_, session_.get());
    ssh_event_free(event_);
    event_ = nullptr;
  }
  for (ChannelRecord& record : channels_) {
    free_channel(record);
    record.shared->events_tx.reset();
  }
  channels_.clear();
  if (session_) disconnect_session(session_.get());
  session_.reset();
}

TimePoint ConnectionActor::now() const { return services_.clock->now(); }

// Closing wins over everything, even over a socket that is ready at the same time. With `fd` -1,
// as for the host-key question, only the wake descriptor is polled.
IoWaiter::Outcome ConnectionActor::wait(int fd, short events, std::optional<TimePoint> deadline) {
  if (closing_ || close_requested_.load()) return Outcome::Cancelled;
  if (deadline && now() >= *deadline) return Outcome::TimedOut;
  pollfd fds[2] = {{wake_.fd(), POLLIN, 0}, {fd, events, 0}};
  const int count = ::poll(fds, fd >= 0 ? 2 : 1, timeout_until(deadline));
  if (count > 0 && (fds[0].revents & POLLIN)) {
    wake_.drain();
    serve_commands();
    if (closing_) return Outcome::Cancelled;
  }
  // Error and hang-up bits count as ready too, so that the libssh step runs again and finds the
  // failure itself.
  if (fd >= 0 && fds[1].revents != 0) return Outcome::Ready;
  if (deadline && now() >= *deadline) return Outcome::TimedOut;
  // Also returned when the 60-second cap ends the poll before the deadline; callers check their
  // condition and wait again.
  return Outcome::Woken;
}

}  // namespace ssh
