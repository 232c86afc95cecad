#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "ssh/pooled_connection.h"
#include "ssh/sftp/sftp_consumer_map.h"
#include "tab/event_emitter.h"

namespace ssh {

// What one consumer's worker and session keeper share.
struct SftpConsumer {
  std::shared_ptr<tab::EventEmitter> emitter;
  std::string window_label;
  std::uint64_t id = 0;
  std::shared_ptr<PooledConnection> connection;
  std::shared_ptr<const SftpConsumerMap> consumers;
  // Set once by the worker when a consumer of a host that defers SFTP asks
  // for it; from then on its session is (re)opened like any other.
  std::shared_ptr<std::atomic<bool>> sftp_requested = std::make_shared<std::atomic<bool>>(false);
  // The host has SFTP off and the shell on: no session until the first request.
  bool sftp_deferred = false;
  // Whose turn it is to keep the slot filled: every keeper started takes
  // the next one, and a keeper whose turn has passed stops at its next step.
  std::shared_ptr<std::atomic<std::uint64_t>> keeper_turn = std::make_shared<std::atomic<std::uint64_t>>(0);

  bool opens_at_once() const { return !sftp_deferred || sftp_requested->load(); }
  bool still_acquired() const { return consumers->contains(id); }
  // "sftp:availability" to the window that acquired the consumer, with the
  // reason when it is not available and one is known.
  void announce(bool available, const std::string& reason = "") const;
};

// Waits for a live session of the connection newer than `newer_than`: its
// generation, or the error.
lib::Result<std::uint64_t> wait_connected(PooledConnection& conn, std::uint64_t newer_than = 0);
// Opens an SFTP session on that session and waits for it.
SftpOpening wait_open_sftp(PooledConnection& conn, std::uint64_t generation);

// Keeps the consumer's slot filled for as long as the consumer lives: it
// opens the first session (unless SFTP waits for the first request), and
// whenever the session ends or fails to open, opens a new one at the next
// SSH session of the connection, each announced in "sftp:availability". A
// session that the server ends on a live connection is announced
// unavailable and stays in the slot, ended, so that the worker opens a new
// one on the same connection at the next request. Given `session` (opened
// on SSH session `generation`), it starts by watching that one. Runs on a
// thread of its own, holding neither the slot nor the session, so that a
// released consumer's session closes. The keeper started before it stops.
void keep_sftp_session(SftpConsumer consumer, std::weak_ptr<SftpSessionSlot> slot,
                       std::shared_ptr<SftpSession> session = nullptr, std::uint64_t generation = 0);

// Starts the consumer's worker: it takes the requests in order, opens the
// session on demand for a consumer that defers it or whose session the
// server ended on a live connection, serves listings and
// small operations itself, one at a time, and hands transfers to tasks of
// their own. After each request it takes, it lets in those waiting in
// `queue` (held weakly: the consumer's handle owns it). It ends when the
// request queue is closed and empty.
void start_sftp_worker(SftpConsumer consumer, std::shared_ptr<SftpSessionSlot> slot, SftpRequestReceiver requests,
                       std::weak_ptr<SftpRequestQueue> queue);

}  // namespace ssh
