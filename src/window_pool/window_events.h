#pragma once

#include <string>

#include "window_pool/window_context.h"

namespace window_pool {

enum class WindowEvent { Focused, Unfocused, Destroyed };

// Keeps the focus order and the tabs' focus state, and cleans up after a
// destroyed window: its tabs end, a replacement reserve is prepared unless
// the process is exiting, and the process quits once no window in use is
// left (the hidden reserve alone does not keep it running).
void on_window_event(const WindowContext& context, const std::string& label, WindowEvent event);

}  // namespace window_pool
