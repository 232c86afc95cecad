/*
 * Grants plugin commands to windows: a command is allowed when one capability holds both its exact
 * key and a label pattern that fits the calling window. The constructor checks the patterns once
 * and keeps the verdict, and allows() then only reads the stored capabilities. The built-in
 * capability spells its keys through plugin_command(), so a lookup has to use that same form.
 */
#include "shell/allow_list.h"

#include <initializer_list>

namespace shell {
namespace {

// Accepts ASCII letters, digits, '-', '_' and '*'. An empty pattern is refused, as is one with a
// space or a dot.
bool pattern_compiles(std::string_view pattern) {
  if (pattern.empty()) return false;
  for (char c : pattern) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '*';
    if (!ok) return false;
  }
  return true;
}

void allow(Capability& cap, std::string_view plugin, std::initializer_list<const char*> commands) {
  for (const char* c : commands) cap.commands.insert(plugin_command(plugin, c));
}

}  // namespace

AllowList::AllowList(std::vector<Capability> capabilities) : capabilities_(std::move(capabilities)) {
  for (const auto& cap : capabilities_) {
    // One bad pattern marks the whole list invalid. Nothing is thrown; the caller learns of it
    // through valid().
    for (const auto& pattern : cap.windows) valid_ = valid_ && pattern_compiles(pattern);
  }
}

bool AllowList::allows(std::string_view command, std::string_view window_label) const {
  for (const auto& cap : capabilities_) {
    // Both halves must come from the same capability: a command listed in one and a fitting window
    // in another grant nothing.
    if (!cap.commands.contains(command)) continue;
    for (const auto& pattern : cap.windows) {
      if (label_matches(pattern, window_label)) return true;
    }
  }
  // Refusal is the default, so an empty list allows nothing.
  return false;
}

// The pattern must cover the whole label, and case counts. An empty pattern matches only an empty
// label.
bool label_matches(std::string_view pattern, std::string_view label) {
  // Iterative glob with single-star backtracking.
  std::size_t p = 0, l = 0, star = std::string_view::npos, resume = 0;
  while (l < label.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      // The star takes nothing at first; `star` and `resume` record where to return if the rest
      // does not fit.
      star = p++;
      resume = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      // On a mismatch the latest star swallows one more character and the text after it is tried
      // again. With "*-b" on "a-a-b", the '-' at 1 fits but the 'a' at 2 does not, so the search
      // moves on and succeeds from the '-' at 3.
      p = star + 1;
      l = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern text left over means the label was too short: "main" does not match "mai".
  return p == pattern.size();
}

std::string plugin_command(std::string_view plugin, std::string_view command) {
  std::string out = "plugin:";
  out.append(plugin).append("|").append(command);
  return out;
}

Capability default_capability() {
  Capability cap;
  // "window-*" also covers numbered labels such as "window-1", which automation gives to the
  // windows it opens.
  cap.windows = {"main", "window-*"};
  allow(cap, "app",
        {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
         "supports_multiple_windows", "version", "shell_version"});
  allow(cap, "clipboard-manager", {"read_text", "read_image"});
  allow(cap, "dialog", {"open", "save", "message"});
  allow(cap, "event", {"emit", "emit_to", "listen", "unlisten"});
  allow(cap, "image", {"from_bytes", "from_path", "new", "rgba", "size"});
  allow(cap, "menu",
        {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
         "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
         "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
         "set_checked", "set_enabled", "set_icon", "set_text", "text"});
  allow(cap, "path",
        {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
         "resolve_directory"});
  allow(cap, "process", {"restart"});
  allow(cap, "resources", {"close"});
  allow(cap, "sql", {"close", "execute", "load", "select"});
  allow(cap, "tray",
        {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
         "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
         "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"});
  allow(cap, "updater", {"check", "download", "install"});
  allow(cap, "webview",
        {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"});
  allow(cap, "window",
        {"activity_name", "available_monitors", "close", "current_monitor", "cursor_position",
         "destroy", "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
         "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
         "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
         "is_resizable", "is_visible", "minimize", "monitor_from_point", "outer_position",
         "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "start_dragging",
         "theme", "title", "toggle_maximize"});
  return cap;
}

}  // namespace shell
