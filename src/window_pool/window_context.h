#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "lib/focus_order.h"
#include "tab/tab_registry.h"
#include "window_pool/first_reserve.h"
#include "window_pool/window_counter.h"
#include "window_pool/window_system.h"

namespace window_pool {

// What the window logic works with. `prespawn` starts the first tab of a new
// window; `replenish` starts one background refill of the reserve pool and
// returns at once.
struct WindowContext {
  std::shared_ptr<tab::TabRegistry> registry;
  std::shared_ptr<WindowCounter> counter;
  WindowSystem* windows = nullptr;
  std::shared_ptr<std::atomic<bool>> exiting;  // the process-wide flag
  lib::FocusOrder* focus_order = nullptr;
  std::function<void(const std::string& label)> prespawn;
  std::function<void()> replenish;
  // Raised by prepare_for_update until the update happens or is abandoned.
  std::shared_ptr<std::atomic<bool>> update_pending = std::make_shared<std::atomic<bool>>(false);
  // Gives back what a destroyed window held on the SSH connections (its
  // file panels' SFTP consumers); runs after the window's tabs are closed.
  std::function<void(const std::string& label)> release_window = {};
  // When set, setup leaves the first reserve to it instead of building one at once.
  std::shared_ptr<FirstReserve> first_reserve = {};
};

// "[window {label}] {operation} failed: {error}" when the operation failed.
void log_window_failure(const std::string& label, const char* operation, const lib::Result<void>& result);

}  // namespace window_pool
