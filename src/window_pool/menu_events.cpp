/*
 * Routes a chosen menu item: quitting goes straight to the window system, while the other handled
 * ids become an event for the first window that reports focus, or for every label when none does.
 * Emit results are discarded, so one failing window does not stop the rest.
 */
#include "window_pool/menu_events.h"

#include <optional>

namespace window_pool {
namespace {

// A window whose focus cannot be asked counts as not focused.
std::optional<std::string> focused_window(WindowSystem& windows) {
  for (const std::string& label : windows.labels()) {
    const auto focused = windows.is_focused(label);
    if (focused && focused.value()) return label;
  }
  return std::nullopt;
}

}  // namespace

void on_menu_event(const WindowContext& context, const std::string& id) {
  WindowSystem& windows = *context.windows;
  if (id == "quit") {
    windows.quit();
    return;
  }
  if (id != "copy" && id != "paste" && id != "selectAll") return;
  const std::string event = "menu:" + id;
  if (const auto focused = focused_window(windows)) {
    (void)windows.emit(*focused, event, nullptr);
    return;
  }
  for (const std::string& label : windows.labels()) (void)windows.emit(label, event, nullptr);
}

}  // namespace window_pool
