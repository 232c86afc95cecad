#pragma once

#include <optional>
#include <string_view>

namespace config {

// Which view a new window opens with.
enum class StartupView { Terminal, Home };

std::string_view startup_view_name(StartupView view);
std::optional<StartupView> startup_view_from_name(std::string_view name);

// The page's own preferences; the backend only keeps them.
struct UiPrefs {
  bool toast_notifications = true;
  bool notification_sounds = true;
  bool notification_sounds_background_only = false;
  bool confirm_close_running = true;
  bool show_hidden_files = false;
  bool show_size = true;
  bool show_changed_date = false;
  bool show_created_date = false;
  bool auto_open_update_dialog = true;
  StartupView startup_view = StartupView::Terminal;

  friend bool operator==(const UiPrefs&, const UiPrefs&) = default;
};

}  // namespace config
