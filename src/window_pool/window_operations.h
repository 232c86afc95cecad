#pragma once

#include <cstdint>
#include <string>

#include "wire/replies/window_bootstrap.h"
#include "window_pool/window_context.h"

namespace window_pool {

// Cell width and height in pixels for a first tab: the font size, at least
// 1, truncated; a value that is not a number counts as 1.
std::uint32_t prespawn_cell_size(double font_size);

// A command that names a window by argument acts on the calling window only.
lib::Result<void> check_own_window(const std::string& caller, const std::string& label);

// A reserve's page booting marks it ready and gets no tabs; any other window
// gets the tabs it owns.
wire::WindowBootstrap bootstrap_window(tab::TabRegistry& registry, const std::string& label);

struct TearOffRequest {
  double screen_x = 0;
  double screen_y = 0;
  double width = 0;
  double height = 0;
};

// The ready reserve, resized and placed centred on the screen point, or a new
// torn-off window; the window's label.
lib::Result<std::string> tear_off_window(const WindowContext& context, const TearOffRequest& request);

// Raises the exiting flag and destroys every window except `keep`.
void prepare_for_update(const WindowContext& context, const std::string& keep);

// An update prepared for did not happen: the process goes on, so tabs render
// and the reserve pool refills again. Nothing when no update was prepared
// (an exit in progress stays one).
void abandon_update(const WindowContext& context);

}  // namespace window_pool
