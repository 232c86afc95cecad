#include <pthread.h>

#include <future>
#include <thread>

#include "wire/events/event_names.h"
#include "wire/events/sftp_events.h"
#include "lib/json_writer.h"
#include "ssh/sftp/sftp_consumer.h"

namespace ssh {

void SftpConsumer::announce(bool available) const {
  if (!emitter) return;
  lib::JsonWriter out;
  wire::write_json(out, wire::SftpAvailabilityEvent{id, available});
  (void)emitter->emit_to(window_label, wire::events::SFTP_AVAILABILITY, out.text());
}

lib::Result<std::uint64_t> wait_connected(PooledConnection& conn, std::uint64_t newer_than) {
  auto promise = std::make_shared<std::promise<lib::Result<std::uint64_t>>>();
  auto answer = promise->get_future();
  conn.ensure_session_after(newer_than,
                            [promise](lib::Result<std::uint64_t> generation) { promise->set_value(std::move(generation)); });
  return answer.get();
}

std::shared_ptr<SftpSession> wait_open_sftp(PooledConnection& conn, std::uint64_t generation) {
  auto promise = std::make_shared<std::promise<std::shared_ptr<SftpSession>>>();
  auto answer = promise->get_future();
  open_sftp(conn, generation, [promise](std::shared_ptr<SftpSession> session) { promise->set_value(std::move(session)); });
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
// waits for its first request, or someone else filled the slot.
Opening open_for(const SftpConsumer& consumer, const std::weak_ptr<SftpSessionSlot>& weak_slot, std::uint64_t after) {
  // Connecting reports its own failures.
  auto generation = wait_connected(*consumer.connection, after);
  if (!generation || !consumer.still_acquired() || !consumer.opens_at_once()) return stopped();
  if (auto slot = weak_slot.lock(); !slot || slot->get()) return stopped();
  auto session = wait_open_sftp(*consumer.connection, generation.value());
  auto slot = weak_slot.lock();
  if (!slot || !consumer.still_acquired()) return stopped();
  slot->store(session);
  consumer.announce(session != nullptr);
  return {std::move(session), generation.value(), false};
}

void keep(const SftpConsumer& consumer, const std::weak_ptr<SftpSessionSlot>& weak_slot,
          std::shared_ptr<SftpSession> session, std::uint64_t generation) {
  for (;;) {
    if (!session) {
      Opening opening = open_for(consumer, weak_slot, generation);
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
    // Released meanwhile, or another opener's session took its place.
    if (!slot || !consumer.still_acquired() || !slot->clear_if_holding(end)) return;
    slot.reset();
    // The server ended SFTP on a live connection: it comes back with the
    // next SSH session, like one lost with the connection.
    if (!lost) consumer.announce(false);
  }
}

}  // namespace

void keep_sftp_session(SftpConsumer consumer, std::weak_ptr<SftpSessionSlot> slot, std::shared_ptr<SftpSession> session,
                       std::uint64_t generation) {
  std::thread([consumer = std::move(consumer), slot = std::move(slot), session = std::move(session),
               generation]() mutable {
    pthread_setname_np(pthread_self(), "sftp-keeper");
    keep(consumer, slot, std::move(session), generation);
  }).detach();
}

}  // namespace ssh
