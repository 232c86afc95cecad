/*
 * Builds connection settings for a local server and turns the callback interface of
 * PooledConnection into values a test can wait for. Peer supplies the emitter, prompts and clock
 * that connections work with, and its emitter is where a test later looks for events. The usual
 * path is a config, then connect_now for a generation, then open_now with that generation, then
 * read_until and type on the channel. Each wait has a limit, and running out of time comes back as
 * an ordinary failed result.
 */
#pragma once

// Connections to the fixture's sshd, and ways to wait for what they do.

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "commands/host_key_confirm.h"
#include "src/tab/tests/tab_test_support.h"
#include "ssh/pooled_connection.h"
#include "tests/ssh_fixture/sshd_fixture.h"

namespace ssh::testing {

using tab::testing::RecordedEvent;
using tab::testing::RecordingEmitter;
using namespace std::chrono_literals;

inline wire::SshAuthConfig password_auth(std::string password) {
  return {wire::SshAuthConfig::Password{std::move(password)}};
}
inline wire::SshAuthConfig key_auth(std::string text, std::optional<std::string> passphrase = std::nullopt) {
  return {wire::SshAuthConfig::Key{std::move(text), std::move(passphrase)}};
}
inline wire::SshAuthConfig agent_auth() { return {wire::SshAuthConfig::Agent{}}; }

// A saved host on 127.0.0.1:`port`.
inline wire::SshConnectConfig host_config(std::uint16_t port, std::string username, wire::SshAuthConfig auth,
                                              std::optional<std::string> fingerprint = std::nullopt,
                                              std::int64_t host_id = 7) {
  // Forwards are not set here; a test that wants them assigns `forwards` on the returned config.
  wire::SshConnectConfig config;
  config.host_id = host_id;
  config.label = "fixture";
  config.hostname = "127.0.0.1";
  config.port = port;
  config.username = std::move(username);
  config.auth = std::move(auth);
  config.stored_fingerprint = std::move(fingerprint);
  return config;
}

inline wire::SshConnectConfig host_config(const ssh_fixture::Sshd& sshd, wire::SshAuthConfig auth,
                                              std::optional<std::string> fingerprint = std::nullopt,
                                              std::int64_t host_id = 7) {
  // The server's own fingerprint is not filled in: unless the caller passes one, the config has no
  // stored fingerprint.
  return host_config(sshd.port(), sshd.user(), std::move(auth), std::move(fingerprint), host_id);
}

// The application around connections: events, host-key questions, a clock.
struct Peer {
  std::shared_ptr<RecordingEmitter> emitter = std::make_shared<RecordingEmitter>();
  std::shared_ptr<HostKeyPrompts> prompts = new_host_key_prompts();
  // A test that steers time replaces this before it calls services(), which hands over the pointer
  // held at that moment.
  std::shared_ptr<Clock> clock = steady_clock();

  ConnectionServices services() const { return {emitter, prompts, clock}; }

  // Answers every first-connect question at once, as the page would.
  void answer_questions(bool accept) {
    // The handler holds its own reference to the prompts, not to this Peer. Assigning it replaces
    // whatever handler was there, so the last call decides the answer.
    emitter->on_event = [prompts = prompts, accept](const RecordedEvent& e) {
      if (e.name == "ssh:host_key_first_connect") {
        (void)commands::ssh_confirm_host_key(*prompts, e.payload["host_id"], accept, std::nullopt);
      }
    };
  }

  std::size_t count(const std::string& name) const {
    std::size_t n = 0;
    // The comparison adds 1 or 0, so this is the number of events so far with exactly this name.
    for (const auto& e : emitter->events()) n += e.name == name;
    return n;
  }
  std::optional<RecordedEvent> wait_event(const std::string& name, std::chrono::seconds limit = 30s) const {
    return emitter->wait_for([&](const RecordedEvent& e) { return e.name == name; }, limit);
  }
};

// ensure_connected as a future: the generation, or the error's display text.
struct ConnectResult {
  std::optional<std::uint64_t> generation;
  std::string error;
};

inline std::future<ConnectResult> ensure_connected(PooledConnection& conn) {
  // The callback shares ownership of the promise, so an answer that comes after the caller dropped
  // the future still has somewhere to go. It may be called once only: a second set_value throws.
  auto promise = std::make_shared<std::promise<ConnectResult>>();
  auto future = promise->get_future();
  conn.ensure_connected([promise](lib::Result<std::uint64_t> result) {
    if (result) {
      promise->set_value({result.value(), ""});
    } else {
      // A failure is told by the empty generation; the text is for comparing and printing.
      promise->set_value({std::nullopt, lib::to_string(result.error())});
    }
  });
  return future;
}

inline ConnectResult connect_now(PooledConnection& conn, std::chrono::seconds limit = 60s) {
  auto future = ensure_connected(conn);
  // Giving up does not block: a future taken from a promise, unlike one from std::async, does not
  // wait in its destructor.
  if (future.wait_for(limit) != std::future_status::ready) return {std::nullopt, "no answer"};
  return future.get();
}

inline ChannelOpened open_now(PooledConnection& conn, std::uint64_t generation, ChannelRequest request) {
  // Shared with the callback: an answer after the wait gave up must not
  // write into a promise that is gone.
  auto promise = std::make_shared<std::promise<ChannelOpened>>();
  auto future = promise->get_future();
  conn.open_channel(generation, std::move(request), [promise](ChannelOpened opened) {
    promise->set_value(std::move(opened));
  });
  // A timeout looks like a refused open: a null channel with "no answer" as its error.
  if (future.wait_for(lib::testing::kProgressWait) != std::future_status::ready) return {nullptr, "no answer", false, std::nullopt};
  return future.get();
}

// Reads a channel until its output contains `text`; the output so far.
inline std::string read_until(Channel& channel, const std::string& text, std::chrono::seconds limit = 30s) {
  std::string seen;
  const auto deadline = tab::Clock::now() + limit;
  // The deadline is fixed before the loop, so a steady trickle of output cannot extend it. A
  // timeout or a closed channel also returns what was read, so the caller has to check that `text`
  // is in it.
  while (seen.find(text) == std::string::npos) {
    auto event = channel.next(deadline);
    if (!event) break;
    if (event->kind == ChannelEvent::Kind::Data) seen.append(event->bytes.begin(), event->bytes.end());
    if (event->kind == ChannelEvent::Kind::Closed) break;
  }
  return seen;
}

inline void type(Channel& channel, const std::string& text) {
  channel.write(Bytes(text.begin(), text.end()));
}

}  // namespace ssh::testing
