#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "wire/replies/tab_info.h"
#include "lib/json_writer.h"

namespace wire {

// "window:activate-blank": a window handed to the user, optionally for a
// panel as open_panel_window asked for it.
struct ActivateBlankEvent {
  std::optional<std::string> panel;
  nlohmann::json panel_desc;  // passed through; null when none
  std::optional<std::string> panel_title;
};

// "window:tabs_attached": tabs now owned by the receiving window, with the
// page data of the attach_tabs request.
struct TabsAttachedEvent {
  std::vector<TabInfo> tabs;
  nlohmann::json payload;
};

void write_json(lib::JsonWriter& out, const ActivateBlankEvent& event);
void write_json(lib::JsonWriter& out, const TabsAttachedEvent& event);

}  // namespace wire
