#pragma once

// SFTP consumers of a real sshd as the commands use them: acquired on the
// pool, asked through their request queue, heard through their events.

#include <sys/resource.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "ssh/connection_pool.h"
#include "ssh/sftp/relay_task.h"
#include "ssh/sftp/sftp_consumer_map.h"
#include "tests/ssh/ssh_test_support.h"

namespace ssh::testing {

inline wire::SshConnectConfig sftp_host(const ssh_fixture::Sshd& sshd, std::int64_t host_id = 7) {
  return host_config(sshd, key_auth(ssh_fixture::Sshd::client_key_text("ed25519")), sshd.host_fingerprint("ed25519"),
                     host_id);
}

// A server with one host key and `subsystem` as its sftp subsystem (empty: none).
inline ssh_fixture::SshdOptions sftp_server(std::string subsystem = "/usr/lib/openssh/sftp-server") {
  ssh_fixture::SshdOptions options = ssh_fixture::one_host_key("ed25519");
  options.sftp_subsystem = std::move(subsystem);
  return options;
}

inline std::string hostile_subsystem(const std::string& mode) {
  return std::string(TOLMO_PYTHON3) + " " + TOLMO_HOSTILE_SERVER + " --mode " + mode;
}

// The process's largest resident size so far, in KiB.
inline long peak_rss_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

inline std::string display(const lib::AppError& error) { return lib::to_string(error); }
template <class T>
std::string display(const lib::Result<T>& result) {
  return result ? std::string("(success)") : lib::to_string(result.error());
}

struct SftpPeer : Peer {
  std::shared_ptr<ConnectionPool> pool = std::make_shared<ConnectionPool>(services());
  std::shared_ptr<SftpConsumerMap> consumers = new_sftp_consumer_map();

  // A consumer holds its connection until released, so the peer releases
  // what a test left acquired: no connection outlives its test, retrying a
  // server that is gone or one that a later test started on the same port.
  ~SftpPeer() {
    for (const std::uint64_t id : acquired) release(id);
  }

  std::uint64_t acquire(const wire::SshConnectConfig& config, const std::string& window = "main") {
    acquired.push_back(pool->acquire_sftp(window, config, consumers));
    return acquired.back();
  }
  void release(std::uint64_t id) { pool->release_sftp(*consumers, id); }

  std::vector<std::uint64_t> acquired;

  // The availability event of consumer `id` (the `nth`, counting from 1).
  std::optional<RecordedEvent> availability(std::uint64_t id, std::size_t nth = 1,
                                            std::chrono::seconds limit = 30s) const {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    for (;;) {
      std::size_t seen = 0;
      for (const auto& e : emitter->events()) {
        if (e.name == "sftp:availability" && e.payload["tab_id"] == id && ++seen == nth) return e;
      }
      if (std::chrono::steady_clock::now() > give_up) return std::nullopt;
      std::this_thread::sleep_for(20ms);
    }
  }
  std::size_t availability_count(std::uint64_t id) const {
    std::size_t n = 0;
    for (const auto& e : emitter->events()) n += e.name == "sftp:availability" && e.payload["tab_id"] == id;
    return n;
  }
  // Waits until the consumer's session is announced usable.
  bool wait_available(std::uint64_t id) const {
    auto event = availability(id);
    return event && event->payload["available"] == true;
  }

  // Sends the request that `build` makes around its reply and waits for the answer.
  template <class T, class Build>
  lib::Result<T> ask(std::uint64_t id, Build build, std::chrono::seconds limit = 60s) const {
    auto promise = std::make_shared<std::promise<lib::Result<T>>>();
    auto answer = promise->get_future();
    send_sftp_request(*consumers, id,
                      build(SftpReply<T>([promise](lib::Result<T> outcome) { promise->set_value(std::move(outcome)); })));
    if (answer.wait_for(limit) != std::future_status::ready) return lib::AppError::Other{"no answer"};
    return answer.get();
  }

  lib::Result<std::vector<wire::SftpEntry>> list(std::uint64_t id, const std::string& path) const {
    return ask<std::vector<wire::SftpEntry>>(
        id, [&](auto reply) { return SftpRequest{sftp_request::ListDir{path, std::move(reply)}}; });
  }
  lib::Result<wire::SftpEntry> stat(std::uint64_t id, const std::string& path) const {
    return ask<wire::SftpEntry>(id,
                                    [&](auto reply) { return SftpRequest{sftp_request::Stat{path, std::move(reply)}}; });
  }
  lib::Result<std::string> realpath(std::uint64_t id, const std::string& path) const {
    return ask<std::string>(id,
                            [&](auto reply) { return SftpRequest{sftp_request::Realpath{path, std::move(reply)}}; });
  }
  lib::Result<void> mkdir(std::uint64_t id, const std::string& path) const {
    return ask<void>(id, [&](auto reply) { return SftpRequest{sftp_request::Mkdir{path, std::move(reply)}}; });
  }
  lib::Result<void> rename(std::uint64_t id, const std::string& from, const std::string& to) const {
    return ask<void>(id, [&](auto reply) { return SftpRequest{sftp_request::Rename{from, to, std::move(reply)}}; });
  }
  lib::Result<void> remove(std::uint64_t id, const std::string& path, bool is_dir = false,
                           std::uint64_t transfer_id = 0) const {
    return ask<void>(id, [&](auto reply) {
      return SftpRequest{sftp_request::Remove{path, is_dir, transfer_id, std::move(reply)}};
    });
  }
  lib::Result<void> download(std::uint64_t id, const std::string& remote, const std::string& local,
                             std::uint64_t transfer_id = 1) const {
    return ask<void>(id, [&](auto reply) {
      return SftpRequest{sftp_request::Download{remote, local, transfer_id, std::move(reply)}};
    });
  }
  lib::Result<void> upload(std::uint64_t id, const std::string& local, const std::string& remote,
                           std::uint64_t transfer_id = 1) const {
    return ask<void>(id, [&](auto reply) {
      return SftpRequest{sftp_request::Upload{local, remote, transfer_id, std::move(reply)}};
    });
  }
  lib::Result<void> relay(std::uint64_t src, const std::string& src_path, std::uint64_t dst,
                          const std::string& dst_path, std::uint64_t transfer_id = 1) const {
    auto promise = std::make_shared<std::promise<lib::Result<void>>>();
    auto answer = promise->get_future();
    start_relay(RelayJob{emitter, "main", consumers, src, src_path, dst, dst_path, transfer_id,
                         SftpReply<void>([promise](lib::Result<void> r) { promise->set_value(std::move(r)); })});
    if (answer.wait_for(60s) != std::future_status::ready) return lib::AppError::Other{"no answer"};
    return answer.get();
  }

  // The progress events of one transfer, in order.
  std::vector<nlohmann::ordered_json> progress(std::uint64_t transfer_id) const {
    std::vector<nlohmann::ordered_json> events;
    for (const auto& e : emitter->events()) {
      if (e.name == "sftp:transfer_progress" && e.payload["transfer_id"] == transfer_id) events.push_back(e.payload);
    }
    return events;
  }
};

}  // namespace ssh::testing
