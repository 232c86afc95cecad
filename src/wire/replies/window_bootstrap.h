#pragma once

#include <vector>

#include "wire/replies/tab_info.h"
#include "lib/json_writer.h"

namespace wire {

enum class WindowMode { Reserve, Normal };

// What a window's page learns when it loads: a reserve window gets no tabs,
// a normal one the tabs it owns by ascending id.
struct WindowBootstrap {
  WindowMode mode = WindowMode::Normal;
  std::vector<TabInfo> tabs;
};

void write_json(lib::JsonWriter& out, const WindowBootstrap& bootstrap);

}  // namespace wire
