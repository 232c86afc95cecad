#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "window_pool/window_context.h"

namespace window_pool {

// A panel the page opens in a blank window: kind, descriptor, title.
struct PanelSpec {
  std::string kind;
  nlohmann::json desc;
  std::optional<std::string> title;
};

// Registers the window's label with the registry in the given role. Its
// events reach the window event handler through the shell's one handler.
void track_window(const WindowContext& context, const std::string& label, tab::WindowRole role);

// Prepares one hidden reserve window unless one is open or the process is
// exiting.
void spawn_reserve(const WindowContext& context);

// Shows the user a blank window: the ready reserve when there is one, else a
// visible fallback window with its own first tab. Starts a refill either way.
void activate_blank_window(const WindowContext& context, const std::optional<PanelSpec>& panel);

// The setup hook: tracks and prespawns "main" when it exists, then the first
// reserve.
void setup(const WindowContext& context);

// The payload of "window:activate-blank": all null without a panel.
nlohmann::json activate_blank_event(const std::optional<PanelSpec>& panel);

}  // namespace window_pool
