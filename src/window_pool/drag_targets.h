#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "wire/replies/drag_target.h"
#include "window_pool/window_frame.h"

namespace window_pool {

using InUse = std::function<bool(const std::string& label)>;

// The visible, unminimized windows in use other than `exclude`, in logical
// pixels, most recently focused first; never-focused windows last, in the
// order met. A window whose needed queries failed is left out.
std::vector<wire::DragTarget> drag_targets(const std::vector<WindowFrame>& frames, const std::string& exclude,
                                               const InUse& in_use, const std::vector<std::string>& focus_order);

// The first visible window in use other than `exclude` whose outer frame
// holds the logical point, edges included. Minimized windows count.
std::optional<std::string> window_at_point(const std::vector<WindowFrame>& frames, double x, double y,
                                           const std::string& exclude, const InUse& in_use);

// Top-left corner of a torn-off window centred on the screen point, moved into the area when one
// is known (to its top-left corner when the window is larger than the area).
PhysicalPoint tear_off_position(double screen_x, double screen_y, double width, double height,
                                const std::optional<ScreenArea>& area = std::nullopt);

}  // namespace window_pool
