/*
 * The consumer's half of a channel. Writes, end-of-file, resizes and closes are left in the shared
 * state under its mutex, and the actor is then woken to carry them out; events come back through a
 * bounded queue. The wake follows the unlock, so the actor does not wake just to wait for that
 * mutex.
 */
#include "ssh/channel.h"

namespace ssh {

namespace detail {

ChannelShared::ChannelShared(std::function<void()> wake_actor) : wake(std::move(wake_actor)) {
  auto [tx, rx] = tab::bounded<ChannelEvent>(Channel::EVENT_CAPACITY);
  events_tx = std::move(tx);
  events_rx = std::move(rx);
}

}  // namespace detail

Channel::Channel(std::shared_ptr<detail::ChannelShared> shared) : shared_(std::move(shared)) {}

Channel::~Channel() { close(); }

const tab::Receiver<ChannelEvent>& Channel::events() const { return shared_->events_rx; }

void Channel::taken() {
  // The exchange lets one take per pause wake the actor, however many events follow.
  if (shared_->paused.exchange(false)) shared_->wake();
}

std::optional<ChannelEvent> Channel::take() {
  auto got = shared_->events_rx.try_recv();
  ended_ = got.status == tab::TryRecvStatus::Disconnected;
  if (got.status != tab::TryRecvStatus::Value) return std::nullopt;
  taken();
  return std::move(got.value);
}

std::optional<ChannelEvent> Channel::next(std::optional<tab::Clock::time_point> deadline) {
  auto got = deadline ? shared_->events_rx.recv_until(*deadline) : shared_->events_rx.recv();
  if (got) {
    taken();
    return got;
  }
  // Timed out or ended: tell the two apart without losing a late event.
  return take();
}

bool Channel::writable() const {
  std::lock_guard lock(shared_->mutex);
  if (shared_->outgoing_bytes < WRITE_LIMIT) return true;
  // Set under the lock the actor holds while lowering the count, so a drop below the limit cannot
  // slip between test and flag. At exactly 1048576 queued bytes this answers false, and one
  // `Writable` follows once the count is lower.
  shared_->writable_wanted = true;
  return false;
}

bool Channel::write(Bytes bytes) {
  if (bytes.empty()) return true;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->closed || shared_->close_requested || shared_->eof_requested) return false;
    shared_->outgoing_bytes += bytes.size();
    shared_->outgoing.push_back(std::move(bytes));
  }
  shared_->wake();
  return true;
}

void Channel::send_eof() {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->closed || shared_->eof_requested) return;
    shared_->eof_requested = true;
  }
  shared_->wake();
}

void Channel::resize(std::uint16_t cols, std::uint16_t rows) {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->closed) return;
    // A size not yet picked up is replaced, so only the latest one goes out.
    shared_->resize = std::pair{cols, rows};
  }
  shared_->wake();
}

void Channel::close() {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->closed || shared_->close_requested) return;
    shared_->close_requested = true;
  }
  shared_->wake();
}

}  // namespace ssh
