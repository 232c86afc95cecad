#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "wire/replies/tab_info.h"
#include "tab/tab_registry.h"

namespace ownership {

// The tabs and windows as seen from inside the registry's one critical
// section: every call is made while the lock is held.
class LockedTabs {
 public:
  virtual ~LockedTabs() = default;
  virtual std::optional<tab::WindowEntry> window(const std::string& label) = 0;
  // The window that owns the tab, or nothing when there is no such tab.
  virtual std::optional<std::string> owner(std::uint64_t id) = 0;
  // Hands the tab to the window and asks it to redraw there; a failed send
  // is ignored.
  virtual void move(std::uint64_t id, const std::string& label) = 0;
  virtual wire::TabInfo info(std::uint64_t id) = 0;
};

// Runs `section` with the registry's lock held.
using WithLockedTabs = std::function<void(const std::function<void(LockedTabs&)>& section)>;

}  // namespace ownership
