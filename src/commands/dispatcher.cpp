/*
 * Routes each request by the mode in its command's table entry. A Sync handler replies before
 * invoke returns; the other modes move the request, with a copy of the state, into a job for the
 * executor, the window's lane or the waiting pool. A lane or pool that refuses the job is answered
 * with an error at once, and the request still counts as taken.
 */
#include "commands/dispatcher.h"

#include <asio/post.hpp>
#include <memory>
#include <utility>

#include "commands/command_table.h"

namespace commands {
namespace {

void run(const CommandEntry& entry, const AppState& state, const InvokeRequest& request) {
  const CommandCall call{entry.name, request.body, request.window, state};
  request.reply(entry.handler(call));
}

void start(const CommandEntry& entry, const AppState& state, const InvokeRequest& request) {
  const CommandCall call{entry.name, request.body, request.window, state};
  // call is a local, so the handler must not keep a reference to it past its return. It gets its
  // own copy of the reply function.
  entry.async_handler(call, request.reply);
}

}  // namespace

Dispatcher::Dispatcher(AppState state, asio::any_io_executor executor)
    : state_(std::move(state)), executor_(std::move(executor)) {}

bool Dispatcher::invoke_handler(InvokeRequest& request) {
  const CommandEntry* entry = find_command(request.name);
  if (entry == nullptr) return false;
  switch (entry->mode) {
    case CommandMode::Sync: run(*entry, state_, request); break;
    case CommandMode::Async:
      // The captured entry pointer stays valid because the command table lasts as long as the
      // program.
      asio::post(executor_, [entry, state = state_, request = std::move(request)] { start(*entry, state, request); });
      break;
    case CommandMode::Blocking: run_on_lane(*entry, request); break;
    case CommandMode::Waiting: run_waiting(*entry, request); break;
  }
  return true;
}

void Dispatcher::invoke(InvokeRequest request) {
  if (invoke_handler(request)) return;
  request.reply(error_reply(lib::AppError::Other{"Command " + request.name + " not found"}));
}

void Dispatcher::run_on_lane(const CommandEntry& entry, InvokeRequest& request) {
  // Read before the request is moved into the job. Requests without a window share one lane.
  const std::string lane = request.window.value_or(std::string());
  // The job takes the request with it, so a second copy of the reply function is kept for a
  // refusal.
  auto reply = request.reply;
  WindowLanes::Job job = [&entry, state = state_, request = std::move(request)] { run(entry, state, request); };
  if (lanes_.post(lane, job)) return;
  reply(error_reply(lib::AppError::Other{"command " + std::string(entry.name) + " not run: window " + lane +
                                         " already has " + std::to_string(WindowLanes::kMaxPendingPerLane) +
                                         " commands waiting"}));
}

void Dispatcher::run_waiting(const CommandEntry& entry, InvokeRequest& request) {
  auto reply = request.reply;
  WaitingPool::Job job = [&entry, state = state_, request = std::move(request)] { run(entry, state, request); };
  // From here the job owes the reply; calling reply as well would answer twice.
  if (waiting_.post(job)) return;
  reply(error_reply(lib::AppError::Other{"command " + std::string(entry.name) + " not run: " +
                                         std::to_string(WaitingPool::kMaxWaiting) +
                                         " network commands are already waiting"}));
}

}  // namespace commands
