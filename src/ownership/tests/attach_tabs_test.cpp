/*
 * Exercises attach_tabs against in-memory maps of owners and windows, with no real registry or
 * lock. Harness wires the fake store and a recording emitter into one call, and the tests then
 * compare owners, redraw counts, sent events and lock sections.
 */
#include "ownership/attach_tabs.h"

#include <gtest/gtest.h>

#include <map>

namespace ownership {
namespace {

// Tabs by id with their owning window, windows by label; counts the lock
// sections and the redraws each tab was asked for.
class FakeTabs : public LockedTabs {
 public:
  std::map<std::uint64_t, std::string> owners;
  std::map<std::string, tab::WindowEntry> windows;
  std::map<std::uint64_t, int> redraws;
  int sections = 0;

  std::optional<tab::WindowEntry> window(const std::string& label) override {
    const auto it = windows.find(label);
    return it == windows.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<std::string> owner(std::uint64_t id) override {
    const auto it = owners.find(id);
    return it == owners.end() ? std::nullopt : std::optional(it->second);
  }
  void move(std::uint64_t id, const std::string& label) override {
    owners[id] = label;
    ++redraws[id];
  }
  // Only the id is filled in, which is enough to check which tabs came back and in what order.
  wire::TabInfo info(std::uint64_t id) override {
    wire::TabInfo tab;
    tab.id = id;
    return tab;
  }

  WithLockedTabs lock() {
    return [this](const std::function<void(LockedTabs&)>& section) {
      ++sections;
      section(*this);
    };
  }
};

struct Harness {
  FakeTabs tabs;
  std::vector<std::pair<std::string, nlohmann::json>> sent;
  bool emit_fails = false;

  Harness() {
    // A default WindowEntry counts as open and in use here, so both windows can take tabs until a
    // case changes that.
    tabs.windows["main"] = {};
    tabs.windows["window-2"] = {};
    tabs.owners = {{3, "main"}, {5, "main"}, {7, "window-2"}};
  }
  EmitTo emitter() {
    return [this](const std::string& label, const std::string& event, const nlohmann::json& payload) -> lib::Result<void> {
      // Fails before recording, so `sent` holds delivered events only.
      if (emit_fails) return lib::AppError::Other{"window-2 is gone"};
      EXPECT_EQ(event, "window:tabs_attached");
      sent.emplace_back(label, payload);
      return {};
    };
  }
  lib::Result<std::vector<wire::TabInfo>> attach(std::vector<std::uint64_t> ids, const std::string& target) {
    return attach_tabs(tabs.lock(), emitter(), ids, target, nlohmann::json{{"drop", 1}});
  }
};

std::vector<std::uint64_t> ids(const std::vector<wire::TabInfo>& infos) {
  std::vector<std::uint64_t> out;
  for (const auto& i : infos) out.push_back(i.id);
  return out;
}

// Tab 5 comes before 3 in the request, against the map's key order, so the result shows that
// request order is kept. One section suffices because nothing has to be put back.
TEST(AttachTabs, MovesInTheGivenOrderAndAnnouncesToTheTargetOnly) {
  Harness h;
  const auto moved = h.attach({5, 3}, "window-2");
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(ids(moved.value()), (std::vector<std::uint64_t>{5, 3}));
  EXPECT_EQ(h.tabs.owners[3], "window-2");
  EXPECT_EQ(h.tabs.owners[5], "window-2");
  EXPECT_EQ(h.tabs.redraws[3], 1);
  ASSERT_EQ(h.sent.size(), 1u);
  EXPECT_EQ(h.sent[0].first, "window-2");
  EXPECT_EQ(h.sent[0].second["payload"], (nlohmann::json{{"drop", 1}}));
  EXPECT_EQ(h.sent[0].second["tabs"].size(), 2u);
  EXPECT_EQ(h.sent[0].second["tabs"][0]["id"], 5);
  EXPECT_EQ(h.tabs.sections, 1);
}

// Having no tabs to move is not an error: the move loop does nothing and the event goes out with
// an empty array.
TEST(AttachTabs, EmptyListStillAnnouncesThePayload) {
  Harness h;
  const auto moved = h.attach({}, "main");
  ASSERT_TRUE(moved.ok());
  EXPECT_TRUE(moved.value().empty());
  ASSERT_EQ(h.sent.size(), 1u);
  EXPECT_TRUE(h.sent[0].second["tabs"].empty());
}

// The unknown-tab case lists 3 before 99 and 98: the error names 99, the first unknown id, and tab
// 3 must stay put although it had already passed the check.
TEST(AttachTabs, RefusesUnavailableTargetsAndUnknownTabsWithoutChangingAnything) {
  struct Case {
    const char* name;
    std::function<void(FakeTabs&)> prepare;
    std::vector<std::uint64_t> ids;
    std::string target;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"unregistered", [](FakeTabs&) {}, {3}, "window-9", "window window-9 is not available"},
      {"closing", [](FakeTabs& t) { t.windows["window-2"].life = tab::WindowLife::Closing; }, {3}, "window-2",
       "window window-2 is not available"},
      {"destroyed", [](FakeTabs& t) { t.windows["window-2"].life = tab::WindowLife::Destroyed; }, {3}, "window-2",
       "window window-2 is not available"},
      {"ready reserve", [](FakeTabs& t) { t.windows["window-2"].role = tab::WindowRole::ReadyReserve; }, {3},
       "window-2", "window window-2 is not available"},
      {"unknown tab after a known one", [](FakeTabs&) {}, {3, 99, 98}, "window-2", "tab 99 not found"},
  };
  for (const Case& c : cases) {
    Harness h;
    c.prepare(h.tabs);
    const auto moved = h.attach(c.ids, c.target);
    ASSERT_FALSE(moved.ok()) << c.name;
    EXPECT_EQ(lib::to_string(moved.error()), c.error) << c.name;
    EXPECT_EQ(h.tabs.owners[3], "main") << c.name;
    // A move followed by a put-back would also leave tab 3 in main; the empty redraw map rules
    // that out.
    EXPECT_TRUE(h.tabs.redraws.empty()) << c.name;
    EXPECT_TRUE(h.sent.empty()) << c.name;
  }
}

// Tab 3 is redrawn twice, once for the move to window-2 and once for the return to main, and the
// return takes the second lock section. Tab 7 starts in window-2, so its recorded owner equals the
// target and it ends where it began.
TEST(AttachTabs, AFailedAnnouncementPutsEveryTabBackAndRedrawsIt) {
  Harness h;
  h.emit_fails = true;
  const auto moved = h.attach({3, 7}, "window-2");
  ASSERT_FALSE(moved.ok());
  EXPECT_EQ(lib::to_string(moved.error()), "window-2 is gone");
  EXPECT_EQ(h.tabs.owners[3], "main");
  EXPECT_EQ(h.tabs.owners[7], "window-2");
  EXPECT_EQ(h.tabs.redraws[3], 2);
  EXPECT_EQ(h.tabs.sections, 2);
}

}  // namespace
}  // namespace ownership
