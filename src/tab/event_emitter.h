#pragma once

#include <string>
#include <string_view>

#include "lib/result.h"

namespace tab {

// How a tab reaches the page: named events with a JSON payload already
// written out, sent to one window by label or to every window. The desktop
// shell implements it; emits may come from any thread.
class EventEmitter {
 public:
  virtual ~EventEmitter() = default;
  virtual lib::Result<void> emit_to(std::string_view label, std::string_view event, std::string payload) = 0;
  virtual lib::Result<void> emit_all(std::string_view event, std::string payload) = 0;
};

}  // namespace tab
