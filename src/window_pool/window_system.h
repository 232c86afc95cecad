#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/result.h"
#include "window_pool/window_frame.h"

namespace window_pool {

enum class WindowBuildKind { Reserve, Fallback, TornOff };

// One window to build at run time. Reserve and fallback windows are 960 by
// 600 where the window system places them; a torn-off window takes the
// requested size and position.
struct WindowBuild {
  std::string label;
  WindowBuildKind kind = WindowBuildKind::Reserve;
  int width = 960;
  int height = 600;
  int x = 0;
  int y = 0;
};

// The native windows as the window logic sees them. Called on the main
// thread only; the real one is the desktop shell, tests use a fake.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual lib::Result<void> build(const WindowBuild& build) = 0;
  virtual bool exists(const std::string& label) = 0;
  // Whether the window has the input focus; fails for a window it cannot ask.
  virtual lib::Result<bool> is_focused(const std::string& label) = 0;
  virtual std::vector<std::string> labels() = 0;
  virtual lib::Result<void> show(const std::string& label) = 0;
  virtual lib::Result<void> focus(const std::string& label) = 0;
  virtual lib::Result<void> close(const std::string& label) = 0;
  virtual lib::Result<void> destroy(const std::string& label) = 0;
  virtual lib::Result<void> set_size(const std::string& label, int width, int height) = 0;
  virtual lib::Result<void> set_position(const std::string& label, int x, int y) = 0;
  // Where a window's inner rectangle may lie on the monitor holding the point so that the whole
  // window, frame included, stays in that monitor's work area; none when it cannot tell.
  virtual std::optional<ScreenArea> placement_area(double x, double y) = 0;
  virtual lib::Result<void> emit(const std::string& label, const std::string& event,
                                 const nlohmann::json& payload) = 0;
  virtual void quit() = 0;
};

}  // namespace window_pool
