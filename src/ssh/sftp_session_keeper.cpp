#include <pthread.h>

#include <future>
#include <thread>

#include "commands/payloads/event_names.h"
#include "commands/payloads/sftp_events.h"
#include "lib/json_writer.h"
#include "ssh/sftp_consumer.h"

namespace ssh {

void SftpConsumer::announce(bool available) const {
  if (!emitter) return;
  lib::JsonWriter out;
  commands::write_json(out, commands::SftpAvailabilityEvent{id, available});
  (void)emitter->emit_to(window_label, commands::events::SFTP_AVAILABILITY, out.text());
}

lib::Result<std::uint64_t> wait_connected(PooledConnection& conn) {
  auto promise = std::make_shared<std::promise<lib::Result<std::uint64_t>>>();
  auto answer = promise->get_future();
  conn.ensure_connected([promise](lib::Result<std::uint64_t> generation) { promise->set_value(std::move(generation)); });
  return answer.get();
}

std::shared_ptr<SftpSession> wait_open_sftp(PooledConnection& conn, std::uint64_t generation) {
  auto promise = std::make_shared<std::promise<std::shared_ptr<SftpSession>>>();
  auto answer = promise->get_future();
  open_sftp(conn, generation, [promise](std::shared_ptr<SftpSession> session) { promise->set_value(std::move(session)); });
  return answer.get();
}

namespace {

// Opens a session for the consumer once the connection is up; none when
// connecting failed, the consumer went or waits, or someone else opened it.
std::shared_ptr<SftpSession> open_for(const SftpConsumer& consumer, const std::weak_ptr<SftpSessionSlot>& weak_slot) {
  // Connecting reports its own failures.
  auto generation = wait_connected(*consumer.connection);
  if (!generation || !consumer.still_acquired() || !consumer.opens_at_once()) return nullptr;
  if (auto slot = weak_slot.lock(); !slot || slot->get()) return nullptr;
  auto session = wait_open_sftp(*consumer.connection, generation.value());
  auto slot = weak_slot.lock();
  if (!slot || !consumer.still_acquired()) return nullptr;
  slot->store(session);
  consumer.announce(session != nullptr);
  return session;
}

void keep(const SftpConsumer& consumer, const std::weak_ptr<SftpSessionSlot>& weak_slot,
          std::shared_ptr<SftpSession> session) {
  for (;;) {
    if (!session) session = open_for(consumer, weak_slot);
    if (!session) return;
    const std::shared_ptr<SftpSessionEnd> end = session->end();
    session.reset();
    const bool lost = end->wait();
    auto slot = weak_slot.lock();
    // Released meanwhile, or another opener's session took its place.
    if (!slot || !consumer.still_acquired() || !slot->clear_if_holding(end)) return;
    slot.reset();
    if (!lost) {
      // The server ended SFTP on a live connection: nothing comes back by itself.
      consumer.announce(false);
      return;
    }
  }
}

}  // namespace

void keep_sftp_session(SftpConsumer consumer, std::weak_ptr<SftpSessionSlot> slot, std::shared_ptr<SftpSession> session) {
  std::thread([consumer = std::move(consumer), slot = std::move(slot), session = std::move(session)]() mutable {
    pthread_setname_np(pthread_self(), "sftp-keeper");
    keep(consumer, slot, std::move(session));
  }).detach();
}

}  // namespace ssh
