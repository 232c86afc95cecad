#include <pthread.h>

#include <future>
#include <thread>

#include "wire/events/event_names.h"
#include "wire/events/sftp_events.h"
#include "lib/json_writer.h"
#include "ssh/sftp/sftp_consumer.h"

namespace ssh {

void SftpConsumer::announce(bool available, const std::string& reason) const {
  if (!emitter) return;
  lib::JsonWriter out;
  wire::SftpAvailabilityEvent event{id, available, std::nullopt};
  if (!available && !reason.empty()) event.reason = reason;
  wire::write_json(out, event);
  (void)emitter->emit_to(window_label, wire::events::SFTP_AVAILABILITY, out.text());
}

lib::Result<std::uint64_t> wait_connected(PooledConnection& conn, std::uint64_t newer_than) {
  auto promise = std::make_shared<std::promise<lib::Result<std::uint64_t>>>();
  auto answer = promise->get_future();
  conn.ensure_session_after(newer_than,
                            [promise](lib::Result<std::uint64_t> generation) { promise->set_value(std::move(generation)); });
  return answer.get();
}

SftpOpening wait_open_sftp(PooledConnection& conn, std::uint64_t generation) {
  auto promise = std::make_shared<std::promise<SftpOpening>>();
  auto answer = promise->get_future();
  open_sftp(conn, generation, [promise](SftpOpening opening) { promise->set_value(std::move(opening)); });
  return answer.get();
}

namespace {

// What one opening round of the keeper gives: the session to watch (none
// when opening failed), or `stop` when there is nothing more to keep.
struct Opening {
  std::shared_ptr<SftpSession> session;
  std::uint64_t generation = 0;
  bool stop = false;
};

Opening stopped() {
  Opening opening;
  opening.stop = true;
  return opening;
}

// Opens a session for the consumer on the first SSH session newer than
// `after`. Stops when connecting failed for good, the consumer went or
// waits for its first request, another keeper took over, or someone else
// filled the slot.
Opening open_for(const SftpConsumer& consumer, const std::weak_ptr<SftpSessionSlot>& weak_slot, std::uint64_t after,
                 std::uint64_t turn) {
  // Connecting reports its own failures.
  auto generation = wait_connected(*consumer.connection, after);
  if (!generation || !consumer.still_acquired() || !consumer.opens_at_once() || *consumer.keeper_turn != turn) {
    return stopped();
  }
  if (auto slot = weak_slot.lock(); !slot || slot->get()) return stopped();
  SftpOpening opening = wait_open_sftp(*consumer.connection, generation.value());
  auto slot = weak_slot.lock();
  if (!slot || !consumer.still_acquired()) return stopped();
  slot->store(opening.session, opening.failure);
  consumer.announce(opening.session != nullptr, opening.failure);
  return {std::move(opening.session), generation.value(), false};
}

// Whether the keeper goes on after the end of the slot's session `end`.
bool take_end(const SftpConsumer& consumer, SftpSessionSlot& slot, const std::shared_ptr<SftpSessionEnd>& end,
              bool lost) {
  // One that the server ended on a live connection stays in the slot,
  // ended: the next request opens a new one on the same connection. Any
  // other end empties the slot. Either way the next SSH session brings one.
  const bool stays = !lost && end->ended_by_server();
  if (stays ? !slot.holds(end) : !slot.clear_if_holding(end)) return false;
  if (!lost) consumer.announce(false);
  return true;
}

void keep(const SftpConsumer& consumer, const std::weak_ptr<SftpSessionSlot>& weak_slot,
          std::shared_ptr<SftpSession> session, std::uint64_t generation, std::uint64_t turn) {
  for (;;) {
    if (!session) {
      Opening opening = open_for(consumer, weak_slot, generation, turn);
      if (opening.stop) return;
      generation = opening.generation;
      session = std::move(opening.session);
      // It did not open on this SSH session: the next one tries again.
      if (!session) continue;
    }
    const std::shared_ptr<SftpSessionEnd> end = session->end();
    session.reset();
    const bool lost = end->wait();
    auto slot = weak_slot.lock();
    // Released meanwhile, another keeper took over, or another opener's
    // session took its place.
    if (!slot || !consumer.still_acquired() || *consumer.keeper_turn != turn) return;
    if (!take_end(consumer, *slot, end, lost)) return;
  }
}

}  // namespace

void keep_sftp_session(SftpConsumer consumer, std::weak_ptr<SftpSessionSlot> slot, std::shared_ptr<SftpSession> session,
                       std::uint64_t generation) {
  const std::uint64_t turn = ++*consumer.keeper_turn;
  std::thread([consumer = std::move(consumer), slot = std::move(slot), session = std::move(session), generation,
               turn]() mutable {
    pthread_setname_np(pthread_self(), "sftp-keeper");
    keep(consumer, slot, std::move(session), generation, turn);
  }).detach();
}

}  // namespace ssh
