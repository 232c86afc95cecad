#pragma once

#include <asio/any_io_executor.hpp>
#include <functional>
#include <optional>
#include <string>

#include "commands/app_state.h"
#include "commands/binding/invoke_body.h"
#include "commands/binding/reply.h"
#include "commands/waiting_pool.h"
#include "commands/window_lanes.h"

namespace commands {

struct CommandEntry;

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
// the calling window's lane, network waits on
// a pool of waiting threads. Holds no lock while a body runs.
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
  void run_on_lane(const CommandEntry& entry, InvokeRequest& request);
  void run_waiting(const CommandEntry& entry, InvokeRequest& request);

  AppState state_;
  asio::any_io_executor executor_;
  WindowLanes lanes_;
  WaitingPool waiting_;
};

}  // namespace commands
