/*
 * Converts startup views to their names and back; names must match exactly, and an unknown one
 * gives nullopt.
 */
#include "config/ui_prefs.h"

namespace config {

std::string_view startup_view_name(StartupView view) {
  return view == StartupView::Home ? "home" : "terminal";
}

std::optional<StartupView> startup_view_from_name(std::string_view name) {
  if (name == "terminal") return StartupView::Terminal;
  if (name == "home") return StartupView::Home;
  return std::nullopt;
}

}  // namespace config
