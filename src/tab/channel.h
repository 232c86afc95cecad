#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace tab {

// Multi-producer, multi-consumer channels joining a tab's threads. Every wait
// is on a condition variable; nothing spins. A bounded channel makes senders
// wait while it is full; an unbounded one never does. A channel is
// disconnected for receivers once every sender is gone (after the queued
// elements are taken), and for senders once every receiver is gone.

using Clock = std::chrono::steady_clock;

namespace detail {

// Lets one select wait on several channels at once.
struct Waker {
  std::mutex mutex;
  std::condition_variable cv;
  bool woken = false;

  void wake() {
    std::lock_guard lock(mutex);
    woken = true;
    cv.notify_all();
  }
};

template <class T>
struct ChannelState {
  explicit ChannelState(std::optional<std::size_t> cap) : capacity(cap) {}

  std::mutex mutex;
  std::condition_variable not_empty;
  std::condition_variable not_full;
  std::deque<T> queue;
  std::optional<std::size_t> capacity;  // none: unbounded
  std::size_t senders = 0;
  std::size_t receivers = 0;
  std::vector<Waker*> wakers;

  bool full() const { return capacity && queue.size() >= *capacity; }
  // Ready for a receiver: an element waits, or no element can come.
  bool ready() const { return !queue.empty() || senders == 0; }
  void wake_selectors() {
    for (Waker* w : wakers) w->wake();
  }
};

}  // namespace detail

enum class TryRecvStatus { Value, Empty, Disconnected };

template <class T>
struct TryRecv {
  TryRecvStatus status = TryRecvStatus::Empty;
  std::optional<T> value;
};

enum class TrySendStatus { Sent, Full, Disconnected };

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) { attach(); }
  Sender(const Sender& other) : state_(other.state_) { attach(); }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { reset(); }

  // Waits while a bounded channel is full. False (the value dropped) when
  // every receiver is gone.
  bool send(T value) const {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    state_->not_full.wait(lock, [&] { return state_->receivers == 0 || !state_->full(); });
    if (state_->receivers == 0) return false;
    push(std::move(value));
    return true;
  }

  // Never waits: a full channel refuses the value.
  TrySendStatus try_send(T value) const {
    if (!state_) return TrySendStatus::Disconnected;
    std::lock_guard lock(state_->mutex);
    if (state_->receivers == 0) return TrySendStatus::Disconnected;
    if (state_->full()) return TrySendStatus::Full;
    push(std::move(value));
    return TrySendStatus::Sent;
  }

  explicit operator bool() const { return state_ != nullptr; }

  // Drops this sending end now rather than at destruction.
  void reset() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      if (--state_->senders == 0) {
        state_->not_empty.notify_all();
        state_->wake_selectors();
      }
    }
    state_.reset();
  }

 private:
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  // Caller holds the lock.
  void push(T value) const {
    state_->queue.push_back(std::move(value));
    state_->not_empty.notify_one();
    state_->wake_selectors();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) { attach(); }
  Receiver(const Receiver& other) : state_(other.state_) { attach(); }
  Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
  Receiver& operator=(Receiver other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Receiver() { reset(); }

  // Waits for an element; none once the channel is empty and disconnected.
  std::optional<T> recv() const {
    std::unique_lock lock(state_->mutex);
    state_->not_empty.wait(lock, [&] { return state_->ready(); });
    return pop();
  }

  // As recv, but gives up at the deadline (none then, too).
  std::optional<T> recv_until(Clock::time_point deadline) const {
    std::unique_lock lock(state_->mutex);
    if (!state_->not_empty.wait_until(lock, deadline, [&] { return state_->ready(); })) return std::nullopt;
    return pop();
  }

  TryRecv<T> try_recv() const {
    std::lock_guard lock(state_->mutex);
    if (!state_->queue.empty()) return {TryRecvStatus::Value, pop()};
    return {state_->senders == 0 ? TryRecvStatus::Disconnected : TryRecvStatus::Empty, std::nullopt};
  }

  std::size_t len() const {
    std::lock_guard lock(state_->mutex);
    return state_->queue.size();
  }

  void reset() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      if (--state_->receivers == 0) {
        state_->queue.clear();
        state_->not_full.notify_all();
      }
    }
    state_.reset();
  }

 private:
  template <class A, class B>
  friend std::optional<std::size_t> select_ready(const Receiver<A>&, const Receiver<B>&,
                                                 std::optional<Clock::time_point>);

  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->receivers;
  }
  // Caller holds the lock.
  std::optional<T> pop() const {
    if (state_->queue.empty()) return std::nullopt;
    std::optional<T> value(std::move(state_->queue.front()));
    state_->queue.pop_front();
    state_->not_full.notify_one();
    return value;
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> bounded(std::size_t capacity) {
  auto state = std::make_shared<detail::ChannelState<T>>(capacity);
  return {Sender<T>(state), Receiver<T>(state)};
}

template <class T>
std::pair<Sender<T>, Receiver<T>> unbounded() {
  auto state = std::make_shared<detail::ChannelState<T>>(std::nullopt);
  return {Sender<T>(state), Receiver<T>(state)};
}

// Waits until one of the two receivers is ready (an element waits or it is
// disconnected) and answers its index, 0 or 1; when both are ready the
// choice is random, so neither starves. None when the deadline passes
// first; without a deadline it waits as long as it takes.
template <class A, class B>
std::optional<std::size_t> select_ready(const Receiver<A>& first, const Receiver<B>& second,
                                        std::optional<Clock::time_point> deadline) {
  detail::Waker waker;
  auto check = [&](auto& state) {
    std::lock_guard lock(state->mutex);
    return state->ready();
  };
  auto enlist = [&](auto& state) {
    std::lock_guard lock(state->mutex);
    state->wakers.push_back(&waker);
  };
  auto delist = [&](auto& state) {
    std::lock_guard lock(state->mutex);
    std::erase(state->wakers, &waker);
  };
  const auto pick = [](bool ready0, bool ready1) -> std::optional<std::size_t> {
    if (ready0 && ready1) {
      thread_local std::minstd_rand coin(std::random_device{}());
      return static_cast<std::size_t>((coin() >> 8) & 1u);
    }
    if (ready0) return 0;
    if (ready1) return 1;
    return std::nullopt;
  };
  // While output floods, a receiver is nearly always ready: answer without
  // enlisting a waker.
  bool ready0 = check(first.state_);
  bool ready1 = check(second.state_);
  if (ready0 || ready1) return pick(ready0, ready1);
  enlist(first.state_);
  enlist(second.state_);
  for (;;) {
    ready0 = check(first.state_);
    ready1 = check(second.state_);
    if (ready0 || ready1) break;
    std::unique_lock lock(waker.mutex);
    if (!waker.woken) {
      if (!deadline) {
        waker.cv.wait(lock, [&] { return waker.woken; });
      } else if (!waker.cv.wait_until(lock, *deadline, [&] { return waker.woken; })) {
        break;
      }
    }
    waker.woken = false;
  }
  delist(first.state_);
  delist(second.state_);
  return pick(ready0, ready1);
}

}  // namespace tab
