/*
 * Runs attach_tabs through registry_tabs on a real TabRegistry, so the tests cover the adapter and
 * the registry's own rules together. Each tab's receiving end stays in the fixture, which lets a
 * test see the redraw message a move sends.
 */
#include "ownership/registry_tabs.h"

#include <gtest/gtest.h>

#include "ownership/attach_tabs.h"

namespace ownership {
namespace {

// A registry with tabs 3 and 5 in "main", and a window "window-2" in use;
// the receivers stand for the tabs' main threads.
struct Registry {
  std::shared_ptr<tab::TabRegistry> registry = std::make_shared<tab::TabRegistry>();
  std::map<std::uint64_t, tab::Receiver<tab::TabMsg>> inboxes;
  std::vector<std::pair<std::string, nlohmann::json>> sent;

  Registry() {
    registry->register_window("main", tab::WindowRole::InUse);
    registry->register_window("window-2", tab::WindowRole::InUse);
    for (std::uint64_t id : {3, 5}) {
      auto [tx, rx] = tab::unbounded<tab::TabMsg>();
      tab::TabHandle handle;
      handle.id = id;
      handle.sender = std::move(tx);
      handle.cwd_slot = std::make_shared<tab::CwdSlot>();
      handle.window_label = "main";
      registry->insert(id, std::move(handle));
      inboxes.emplace(id, std::move(rx));
    }
  }
  lib::Result<std::vector<wire::TabInfo>> attach(std::vector<std::uint64_t> ids, const std::string& target) {
    return attach_tabs(
        registry_tabs(registry),
        [this](const std::string& label, const std::string&, const nlohmann::json& payload) -> lib::Result<void> {
          sent.emplace_back(label, payload);
          return {};
        },
        ids, target, nlohmann::json("drop"));
  }
  // Takes one message off the inbox without waiting, so a repeat call looks at the next message;
  // an empty inbox gives false.
  bool redrawn(std::uint64_t id) {
    auto message = inboxes.at(id).try_recv();
    return message.value && std::holds_alternative<tab::msg::Redraw>(*message.value);
  }
};

// Only tab 5 moves, so its inbox alone gets a redraw, and dropping main afterwards returns just
// tab 3.
TEST(RegistryTabs, MovedTabsFollowTheirNewWindow) {
  Registry r;
  const auto moved = r.attach({5}, "window-2");
  ASSERT_TRUE(moved.ok()) << lib::to_string(moved.error());
  ASSERT_EQ(moved.value().size(), 1u);
  EXPECT_EQ(moved.value()[0].id, 5u);
  EXPECT_TRUE(r.redrawn(5));
  EXPECT_FALSE(r.redrawn(3));
  EXPECT_EQ(r.registry->render_target(5), "window-2");
  EXPECT_EQ(r.registry->window_tabs("window-2").size(), 1u);
  // Destroying the source window leaves the moved tab alone.
  EXPECT_EQ(r.registry->drop_window("main"), (std::vector<std::uint64_t>{3}));
  ASSERT_EQ(r.sent.size(), 1u);
  EXPECT_EQ(r.sent[0].first, "window-2");
}

// The same request is made before and after the claim. A ready reserve does not have the InUse
// role, so the first is refused with tab 3 still in main; claiming window-7, the sole reserve
// here, lets the second through.
TEST(RegistryTabs, AReadyReserveTakesTabsOnlyOnceClaimed) {
  Registry r;
  ASSERT_TRUE(r.registry->register_reserve_window("window-7"));
  ASSERT_TRUE(r.registry->mark_reserve_ready("window-7"));
  const auto refused = r.attach({3}, "window-7");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(lib::to_string(refused.error()), "window window-7 is not available");
  EXPECT_EQ(r.registry->window_of(3), "main");
  ASSERT_TRUE(r.registry->claim_ready_reserve());
  EXPECT_TRUE(r.attach({3}, "window-7").ok());
  EXPECT_EQ(r.registry->window_of(3), "window-7");
}

// Tab 3 is valid and comes first, yet the unknown 99 stops the request before the move loop, so
// tab 3 gets no redraw.
TEST(RegistryTabs, AnUnknownTabMovesNothing) {
  Registry r;
  const auto refused = r.attach({3, 99}, "window-2");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(lib::to_string(refused.error()), "tab 99 not found");
  EXPECT_EQ(r.registry->window_of(3), "main");
  EXPECT_FALSE(r.redrawn(3));
}

}  // namespace
}  // namespace ownership
