/*
 * Feeds menu ids to the handler over the fake window system and reads back which windows received
 * an event, with what payload, and whether quitting was asked for. Each table row gets a fresh
 * harness, so focus, failures and logged calls do not carry over.
 */
#include "window_pool/menu_events.h"

#include <gtest/gtest.h>

#include "window_pool/tests/fake_window_system.h"

namespace window_pool {
namespace {

// The context points at this object's own system and focus members, so a copied harness would
// still act on the original's.
struct Harness {
  FakeWindowSystem system;
  lib::FocusOrder focus;
  WindowContext context{std::make_shared<tab::TabRegistry>(),
                        std::make_shared<WindowCounter>(),
                        &system,
                        std::make_shared<std::atomic<bool>>(false),
                        &focus,
                        [](const std::string&) {},
                        [] {}};

  Harness() {
    // The windows are inserted directly rather than built, so the call log starts empty.
    for (const char* label : {"main", "window-1", "window-2"}) system.windows[label] = {WindowBuild{label}, true};
  }
  std::vector<std::string> emits() const {
    std::vector<std::string> out;
    for (const auto& call : system.calls) {
      // Log order is kept, so the expected lists also check the order of a broadcast.
      if (call.starts_with("emit ")) out.push_back(call);
    }
    return out;
  }
};

TEST(MenuEvents, ClipboardItemsGoToTheFocusedWindowOrToEveryWindow) {
  struct Case {
    const char* what;
    std::string id;
    std::set<std::string> focused;
    std::set<std::string> failing;
    std::vector<std::string> emits;
  };
  // In the failed-query row "main" is set as focused but cannot answer, so the search moves on to
  // "window-2" instead of stopping or broadcasting.
  const Case cases[] = {
      {"focused window alone", "copy", {"window-1"}, {}, {"emit window-1 menu:copy"}},
      {"paste", "paste", {"main"}, {}, {"emit main menu:paste"}},
      {"no focus: every window",
       "selectAll",
       {},
       {},
       {"emit main menu:selectAll", "emit window-1 menu:selectAll", "emit window-2 menu:selectAll"}},
      {"a failed focus query counts as unfocused",
       "copy",
       {"main", "window-2"},
       {"main"},
       {"emit window-2 menu:copy"}},
      {"other ids do nothing", "about", {"main"}, {}, {}},
      {"ids match exactly", "selectall", {"main"}, {}, {}},
  };
  for (const Case& c : cases) {
    Harness h;
    h.system.focused = c.focused;
    h.system.failing_focus_queries = c.failing;
    on_menu_event(h.context, c.id);
    EXPECT_EQ(h.emits(), c.emits) << c.what;
    for (const auto& [label, payload] : h.system.emitted) EXPECT_TRUE(payload.is_null()) << c.what;
    EXPECT_FALSE(h.system.quit_called) << c.what;
  }
}

TEST(MenuEvents, QuitEndsTheApplication) {
  Harness h;
  on_menu_event(h.context, "quit");
  EXPECT_TRUE(h.system.quit_called);
  EXPECT_TRUE(h.emits().empty());
}

}  // namespace
}  // namespace window_pool
