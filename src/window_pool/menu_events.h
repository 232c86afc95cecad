#pragma once

#include <array>
#include <string>
#include <string_view>

#include "window_pool/window_context.h"

namespace window_pool {

// The menu item ids the handler acts on.
inline constexpr std::array<std::string_view, 4> MENU_ITEMS = {"copy", "paste", "selectAll", "quit"};

// A menu item was chosen: "quit" ends the application with status 0;
// "copy", "paste" and "selectAll" raise "menu:{id}" (null payload) in the
// focused window, or in every window when none has the focus. Other ids do
// nothing.
void on_menu_event(const WindowContext& context, const std::string& id);

}  // namespace window_pool
