#pragma once

#include <optional>
#include <string>

namespace window_pool {

struct PhysicalPoint {
  double x = 0;
  double y = 0;
};

struct PhysicalSize {
  double width = 0;
  double height = 0;
};

// A rectangle of the screen in logical pixels, such as a monitor's work area.
struct ScreenArea {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// What the window system answered about one window; an empty field is a
// query that failed.
struct WindowFrame {
  std::string label;
  std::optional<bool> visible;
  std::optional<bool> minimized;
  std::optional<double> scale_factor;
  std::optional<PhysicalPoint> outer_position;
  std::optional<PhysicalSize> outer_size;
  std::optional<PhysicalPoint> inner_position;
};

}  // namespace window_pool
