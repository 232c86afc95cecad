#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/strand.hpp>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "commands/app_state.h"
#include "commands/binding/invoke_body.h"
#include "commands/binding/reply.h"

namespace commands {

// One command request from a page. `reply` must be called exactly once;
// the dispatcher may call it from any thread.
struct InvokeRequest {
  std::string name;
  InvokeBody body;
  std::optional<std::string> window;
  std::function<void(Reply)> reply;
};

// Maps command names to their handlers and runs each in its mode: sync
// commands inline, async ones as tasks on `executor`, long-running ones on
// the executor in arrival order per window. Holds no lock while a body runs.
class Dispatcher {
 public:
  Dispatcher(AppState state, asio::any_io_executor executor);

  // True when the name is a command: the request has been taken and is
  // answered now or later. False leaves the request untouched for the
  // caller to answer.
  bool invoke_handler(InvokeRequest& request);

  // invoke_handler, answering "Command {} not found" for an unknown name.
  void invoke(InvokeRequest request);

 private:
  asio::strand<asio::any_io_executor> strand_for(const std::optional<std::string>& window);

  AppState state_;
  asio::any_io_executor executor_;
  std::mutex strands_mutex_;
  std::map<std::string, asio::strand<asio::any_io_executor>> strands_;
};

}  // namespace commands
