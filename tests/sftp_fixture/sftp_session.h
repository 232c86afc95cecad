#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/result.h"
#include "server_process.h"
#include "sftp/client.h"
#include "sftp/fd_pump.h"

namespace sftp_fixture {

// A client talking to a server program over its pipes, with a blocking
// call for each asynchronous operation.
class SftpSession {
 public:
  SftpSession(const std::vector<std::string>& argv, const std::string& cwd, sftp::ClientOptions options = {})
      : server(argv, cwd), client(std::move(options)) {}

  lib::Result<void> init() {
    return run<void>([&](auto done) { client.start(done); });
  }

  // Starts an operation with a completion and pumps until it completes.
  template <class T>
  lib::Result<T> run(const std::function<void(std::function<void(lib::Result<T>)>)>& start) {
    std::optional<lib::Result<T>> outcome;
    start([&](lib::Result<T> r) { outcome.emplace(std::move(r)); });
    pump([&] { return outcome.has_value(); });
    if (!outcome) return client.failure() ? *client.failure() : lib::AppError::Other{"no answer"};
    return std::move(*outcome);
  }

  // Pumps until `finished`, for two minutes at most: with the tests' clock
  // standing still, the client's own time limits may never end a session
  // that got stuck, and the test fails instead of waiting for it forever.
  void pump(const std::function<bool()>& finished) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool late = false;
    sftp::pump_until(client, server.from_server(), server.to_server(), [&] {
      late = std::chrono::steady_clock::now() > give_up;
      return finished() || late;
    });
    if (late && !finished()) ADD_FAILURE() << "the SFTP session did not get there within 120 s";
  }

  ServerProcess server;
  sftp::Client client;
};

inline std::string error_text(const lib::AppError& error) { return lib::to_string(error); }

template <class T>
std::string error_text(const lib::Result<T>& result) {
  return result ? std::string("(success)") : lib::to_string(result.error());
}

}  // namespace sftp_fixture
