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

}  // namespace

Dispatcher::Dispatcher(AppState state, asio::any_io_executor executor)
    : state_(std::move(state)), executor_(std::move(executor)) {}

bool Dispatcher::invoke_handler(InvokeRequest& request) {
  const CommandEntry* entry = find_command(request.name);
  if (entry == nullptr) return false;
  switch (entry->mode) {
    case CommandMode::Sync: run(*entry, state_, request); break;
    case CommandMode::Async:
      asio::post(executor_, [entry, state = state_, request = std::move(request)] { run(*entry, state, request); });
      break;
    case CommandMode::Blocking:
      asio::post(strand_for(request.window),
                 [entry, state = state_, request = std::move(request)] { run(*entry, state, request); });
      break;
  }
  return true;
}

void Dispatcher::invoke(InvokeRequest request) {
  if (invoke_handler(request)) return;
  request.reply(error_reply(lib::AppError::Other{"Command " + request.name + " not found"}));
}

asio::strand<asio::any_io_executor> Dispatcher::strand_for(const std::optional<std::string>& window) {
  std::lock_guard lock(strands_mutex_);
  const std::string& label = window ? *window : std::string();
  auto it = strands_.find(label);
  if (it == strands_.end()) it = strands_.emplace(label, asio::make_strand(executor_)).first;
  return it->second;
}

}  // namespace commands
