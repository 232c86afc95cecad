#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "lib/result.h"
#include "tab/channel.h"
#include "tab/event_emitter.h"
#include "tab/tab_engine.h"

namespace tab {

// What the application hands every tab: the way to the page, the engine,
// the process-wide exiting flag, a clock (tests may drive their own) and
// this machine's host name for working-directory reports.
struct TabServices {
  std::shared_ptr<EventEmitter> emitter;
  TabEngineFactory engine_factory;
  std::shared_ptr<const std::atomic<bool>> exiting;
  std::function<Clock::time_point()> clock = [] { return Clock::now(); };
  std::string host_name;
};

// A tab cannot run without an engine to create its terminal from; checked
// before anything of a tab is started.
inline lib::Result<void> check_engine(const TabServices& services) {
  if (services.engine_factory) return {};
  return lib::AppError::Other{"no terminal engine is available to this build"};
}

}  // namespace tab
