/*
 * Keeps windows in memory so that window logic can be tested without a display. Tests preset
 * windows, focus, failures and the placement area through the public fields, then read the
 * resulting records, emitted payloads and call log. Building, changing, removing and emitting are
 * logged; the queries are not, and quitting only sets a flag.
 */
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "window_pool/window_system.h"

namespace window_pool {

// Windows as records; every call is logged as "op label" so tests can check
// what the window logic asked for and in which order.
class FakeWindowSystem : public WindowSystem {
 public:
  struct Window {
    WindowBuild build;
    bool visible = false;
  };

  // The map is ordered, so labels() answers in lexical order and a broadcast reaches windows in a
  // predictable sequence.
  std::map<std::string, Window> windows;
  std::vector<std::string> calls;
  std::vector<std::pair<std::string, nlohmann::json>> emitted;  // (label, payload)
  std::set<std::string> failing_builds;
  // Set by the tests alone: focus() logs its call but does not change this set, which may name
  // several windows at once.
  std::set<std::string> focused;
  std::set<std::string> failing_focus_queries;
  bool quit_called = false;
  std::optional<ScreenArea> area;

  lib::Result<void> build(const WindowBuild& b) override {
    // Logged before the failure check, so a refused build still appears in the log but leaves no
    // record.
    calls.push_back("build " + b.label);
    if (failing_builds.contains(b.label)) return lib::AppError::Other{"no display"};
    // A reserve starts hidden and other kinds start visible. Building an existing label replaces
    // its record.
    windows[b.label] = Window{b, b.kind != WindowBuildKind::Reserve};
    return {};
  }
  bool exists(const std::string& label) override { return windows.contains(label); }
  lib::Result<bool> is_focused(const std::string& label) override {
    if (failing_focus_queries.contains(label)) return lib::AppError::Other{"no focus answer"};
    return focused.contains(label);
  }
  std::vector<std::string> labels() override {
    std::vector<std::string> out;
    for (const auto& [label, w] : windows) out.push_back(label);
    return out;
  }
  lib::Result<void> show(const std::string& label) override { return act("show", label, [](Window& w) { w.visible = true; }); }
  lib::Result<void> focus(const std::string& label) override { return act("focus", label, [](Window&) {}); }
  lib::Result<void> close(const std::string& label) override { return remove("close", label); }
  lib::Result<void> destroy(const std::string& label) override { return remove("destroy", label); }
  lib::Result<void> set_size(const std::string& label, int w, int h) override {
    return act("set_size", label, [&](Window& win) { win.build.width = w, win.build.height = h; });
  }
  lib::Result<void> set_position(const std::string& label, int x, int y) override {
    return act("set_position", label, [&](Window& win) { win.build.x = x, win.build.y = y; });
  }
  lib::Result<void> emit(const std::string& label, const std::string& event, const nlohmann::json& payload) override {
    // An emit to an absent window is logged too, but its payload reaches `emitted` only when the
    // window exists.
    calls.push_back("emit " + label + " " + event);
    if (!windows.contains(label)) return lib::AppError::WindowUnavailable{label};
    emitted.emplace_back(label, payload);
    return {};
  }
  std::optional<ScreenArea> placement_area(double, double) override { return area; }
  void quit() override { quit_called = true; }

 private:
  // Logs the call first and applies the change only to an existing window, so an attempt on an
  // absent one is visible in the log and answers WindowUnavailable.
  template <class F>
  lib::Result<void> act(const char* op, const std::string& label, F change) {
    calls.push_back(std::string(op) + " " + label);
    const auto it = windows.find(label);
    if (it == windows.end()) return lib::AppError::WindowUnavailable{label};
    change(it->second);
    return {};
  }
  // Closing and destroying have the same effect here; only the logged name tells them apart.
  lib::Result<void> remove(const char* op, const std::string& label) {
    calls.push_back(std::string(op) + " " + label);
    if (windows.erase(label) == 0) return lib::AppError::WindowUnavailable{label};
    return {};
  }
};

}  // namespace window_pool
