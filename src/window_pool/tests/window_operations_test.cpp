/*
 * Drives the window operations over the fake window system: reserves are spawned, bootstrapped,
 * claimed and torn off, and an update empties the pool and lets it refill. The steps share the
 * registry and label counter held by the context, so their order matters: a reserve can be claimed
 * only after its page has bootstrapped. A fresh harness restarts the numbering, which makes labels
 * such as "window-1" predictable.
 */
#include "window_pool/window_operations.h"

#include <gtest/gtest.h>

#include <cmath>

#include "window_pool/tests/fake_window_system.h"
#include "window_pool/window_pool.h"

namespace window_pool {
namespace {

struct Harness {
  FakeWindowSystem system;
  lib::FocusOrder focus;
  // Must stay declared before `context`, which copies this pointer while being initialized;
  // members are initialized in declaration order.
  std::shared_ptr<std::atomic<bool>> exiting = std::make_shared<std::atomic<bool>>(false);
  int replenishes = 0;
  // The refill callback only counts, so a test can see that one was requested without another
  // reserve taking a label.
  WindowContext context{std::make_shared<tab::TabRegistry>(), std::make_shared<WindowCounter>(), &system, exiting,
                        &focus, [](const std::string&) {}, [this] { ++replenishes; }};
};

TEST(Prespawn, CellSizeIsTheFontSizeAtLeastOneTruncated) {
  struct Case {
    double font_size;
    std::uint32_t cells;
  };
  // 13.7 is cut to 13, not rounded to 14; 0.5, -3 and NaN end at the minimum of 1, and 1e20
  // saturates at the largest 32-bit value.
  const std::vector<Case> cases = {{0.5, 1}, {13.7, 13}, {14, 14}, {-3, 1}, {std::nan(""), 1}, {1e20, 4294967295u}};
  for (const Case& c : cases) EXPECT_EQ(prespawn_cell_size(c.font_size), c.cells) << c.font_size;
}

TEST(OwnWindow, OnlyTheCallingWindowsLabelIsAccepted) {
  EXPECT_TRUE(check_own_window("main", "main").ok());
  const auto refused = check_own_window("window-3", "main");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(lib::to_string(refused.error()), "window window-3 cannot act on window main");
}

TEST(Bootstrap, AReserveAnswersReserveTwiceAndBecomesClaimable) {
  Harness h;
  spawn_reserve(h.context);
  EXPECT_EQ(bootstrap_window(*h.context.registry, "window-1").mode, wire::WindowMode::Reserve);
  // Asking again neither claims the reserve nor changes its role; only the claim below turns the
  // answer into Normal.
  EXPECT_EQ(bootstrap_window(*h.context.registry, "window-1").mode, wire::WindowMode::Reserve);
  const auto claimed = h.context.registry->claim_ready_reserve();
  ASSERT_TRUE(claimed);
  EXPECT_EQ(claimed->first, "window-1");
  EXPECT_EQ(bootstrap_window(*h.context.registry, "window-1").mode, wire::WindowMode::Normal);
}

TEST(Bootstrap, ATrackedWindowsTabsRenderOnlyOnceItsPageAsksForItsRole) {
  Harness h;
  track_window(h.context, "main", tab::WindowRole::InUse);
  tab::TabHandle handle;
  handle.id = 1;
  // Only the sending half is kept, so nothing receives behind this tab; the registry lookups
  // tested here do not need it.
  handle.sender = tab::unbounded<tab::TabMsg>().first;
  handle.cwd_slot = std::make_shared<tab::CwdSlot>();
  handle.window_label = "main";
  h.context.registry->insert(1, std::move(handle));
  // The tab is already registered, yet it has no render target until the bootstrap call below has
  // answered for its window.
  EXPECT_EQ(h.context.registry->render_target(1), std::nullopt);
  EXPECT_EQ(bootstrap_window(*h.context.registry, "main").tabs.size(), 1u);
  EXPECT_EQ(h.context.registry->render_target(1), "main");
}

TEST(Bootstrap, AnUnregisteredLabelIsANormalWindowWithoutTabs) {
  Harness h;
  const auto answer = bootstrap_window(*h.context.registry, "nowhere");
  EXPECT_EQ(answer.mode, wire::WindowMode::Normal);
  EXPECT_TRUE(answer.tabs.empty());
}

TEST(TearOff, ClaimsTheReadyReserveAndPlacesIt) {
  Harness h;
  spawn_reserve(h.context);
  (void)bootstrap_window(*h.context.registry, "window-1");
  // The fake has no placement area set, so the window is simply centred: 500 - 400 = 100 and 400 -
  // 300 = 100.
  const auto label = tear_off_window(h.context, {500, 400, 800, 600});
  ASSERT_TRUE(label.ok());
  EXPECT_EQ(label.value(), "window-1");
  const auto& w = h.system.windows["window-1"];
  EXPECT_TRUE(w.visible);
  EXPECT_EQ((std::vector<int>{w.build.x, w.build.y, w.build.width, w.build.height}),
            (std::vector<int>{100, 100, 800, 600}));
  // Claiming used up the reserve, so exactly one refill is requested.
  EXPECT_EQ(h.replenishes, 1);
}

TEST(TearOff, WithoutReadyReserveBuildsANewWindowOrFailsNamingTheBuild) {
  Harness h;
  spawn_reserve(h.context);  // not booted yet
  const auto label = tear_off_window(h.context, {500, 400, 800, 600});
  ASSERT_TRUE(label.ok());
  // The reserve that has not booted holds "window-1", so the new window takes the next number.
  EXPECT_EQ(label.value(), "window-2");
  EXPECT_EQ(h.system.windows["window-2"].build.kind, WindowBuildKind::TornOff);
  EXPECT_TRUE(h.context.registry->is_open_window_in_use("window-2"));

  h.system.area = ScreenArea{0, 0, 1600, 900};
  const auto low = tear_off_window(h.context, {800, 880, 800, 600});
  ASSERT_TRUE(low.ok());
  const auto& placed = h.system.windows[low.value()].build;
  // The area now limits the height: 880 - 300 = 580 is moved up to 900 - 600 = 300.
  EXPECT_EQ((std::vector<int>{placed.x, placed.y}), (std::vector<int>{400, 300}));

  // The previous tear-off took "window-3", so this is the label the next build will use.
  h.system.failing_builds = {"window-4"};
  const auto failed = tear_off_window(h.context, {0, 0, 10, 10});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(lib::to_string(failed.error()), "build window: no display");
  // A failed build must not leave its label registered as a window in use.
  EXPECT_FALSE(h.context.registry->is_open_window_in_use("window-4"));
}

TEST(Update, AbandoningWithoutAPreparedUpdateLeavesAnExitInProgress) {
  Harness h;
  // The flag is set without prepare_for_update, as in an ordinary exit; abandoning must neither
  // clear it nor build a reserve.
  h.exiting->store(true);
  abandon_update(h.context);
  EXPECT_TRUE(h.exiting->load());
  EXPECT_TRUE(h.system.windows.empty());
}

TEST(Update, PrepareLeavesOnlyTheCurrentWindowAndAbandonLetsThePoolRefill) {
  Harness h;
  for (const char* l : {"main", "window-7", "window-8"}) h.system.windows[l] = {};
  prepare_for_update(h.context, "main");
  EXPECT_EQ(h.system.labels(), std::vector<std::string>{"main"});
  EXPECT_TRUE(h.exiting->load());
  // While the exit flag is set, spawning a reserve builds nothing.
  spawn_reserve(h.context);
  EXPECT_EQ(h.system.labels(), std::vector<std::string>{"main"});

  abandon_update(h.context);
  EXPECT_FALSE(h.exiting->load());
  // The label is still number 1, so the spawn refused above took no number from the counter.
  EXPECT_TRUE(h.system.exists("window-1"));
}

}  // namespace
}  // namespace window_pool
