/*
 * Drives the reserve pool and the window event handler against a fake window system and checks
 * what each call leaves behind. Each harness has its own registry and counter, so the labels
 * window-1, window-2 and so on follow from the calls a test makes. Refills are only counted, not
 * performed: a test that needs another reserve calls spawn_reserve itself. Tests that remove a
 * window first erase it from the fake, then send the event or request that has to cope with the
 * loss.
 */
#include "window_pool/window_pool.h"

#include <gtest/gtest.h>

#include <thread>

#include "window_pool/tests/fake_window_system.h"
#include "window_pool/window_events.h"

namespace window_pool {
namespace {

// Members are initialised in declaration order, so `exiting` has to stand before `context`, which
// copies the pointer. The context also points at `system` and `focus`, and its callbacks capture
// `this`, so a harness must stay where it was built: a copy would still write to the first one's
// lists.
struct Harness {
  FakeWindowSystem system;
  lib::FocusOrder focus;
  std::shared_ptr<std::atomic<bool>> exiting = std::make_shared<std::atomic<bool>>(false);
  std::vector<std::string> prespawned;
  int replenishes = 0;
  WindowContext context{std::make_shared<tab::TabRegistry>(), std::make_shared<WindowCounter>(), &system, exiting,
                        &focus, [this](const std::string& l) { prespawned.push_back(l); }, [this] { ++replenishes; }};

  // The shell builds "main" from the application context before setup.
  void start_with_main() { system.windows["main"] = {WindowBuild{"main", WindowBuildKind::Fallback}, true}; }
  // Does what bootstrap_window does when a reserve's page asks for its role. Until then
  // claim_ready_reserve has nothing to hand out.
  void boot(const std::string& label) { context.registry->mark_reserve_ready(label); }
};

TEST(WindowPool, SetupTracksMainPrespawnsItsTabAndBuildsWindowOneAsHiddenReserve) {
  Harness h;
  h.start_with_main();
  // "main" exists in the fake, so it is tracked and prespawned without taking a number, and the
  // reserve gets the counter's first one.
  setup(h.context);
  EXPECT_TRUE(h.context.registry->is_open_window_in_use("main"));
  EXPECT_EQ(h.prespawned, std::vector<std::string>{"main"});
  ASSERT_TRUE(h.system.exists("window-1"));
  EXPECT_FALSE(h.system.windows["window-1"].visible);
  EXPECT_TRUE(h.context.registry->is_reserve_window("window-1"));
}

TEST(WindowPool, WithAFirstReserveGateSetupBuildsNoReserveAndTheFirstReleaseAloneRefills) {
  Harness h;
  h.start_with_main();
  // With the gate set, setup skips spawn_reserve, so nothing is built until the gate is released.
  h.context.first_reserve = std::make_shared<FirstReserve>(h.context.replenish);
  setup(h.context);
  EXPECT_EQ(h.prespawned, std::vector<std::string>{"main"});
  EXPECT_FALSE(h.system.exists("window-1"));
  EXPECT_EQ(h.replenishes, 0);
  // The first acknowledged frame and the deadline may both come, from different threads.
  std::thread other([&] { h.context.first_reserve->release(); });
  h.context.first_reserve->release();
  // The counter is a plain int, so the other thread must have finished before it is read.
  other.join();
  // A late third release, after both racing ones are done, must add nothing either.
  h.context.first_reserve->release();
  EXPECT_EQ(h.replenishes, 1);
}

TEST(WindowPool, SpawnReserveIsRefusedWhileAReserveIsOpenButSpendsItsNumber) {
  Harness h;
  spawn_reserve(h.context);
  // This call takes number 2 before the registry refuses a second reserve, so no build reaches the
  // fake.
  spawn_reserve(h.context);
  EXPECT_EQ(h.system.calls, std::vector<std::string>{"build window-1"});
  h.boot("window-1");
  // Claiming ends the window's time as the open reserve, which lets the next spawn register a new
  // one.
  ASSERT_TRUE(h.context.registry->claim_ready_reserve());
  spawn_reserve(h.context);
  EXPECT_TRUE(h.system.exists("window-3"));  // window-2 was spent by the refused attempt
}

TEST(WindowPool, SpawnReserveWhileExitingTakesNoNumberAndBuildsNothing) {
  Harness h;
  h.exiting->store(true);
  spawn_reserve(h.context);
  EXPECT_TRUE(h.system.calls.empty());
  // The flag is tested before a label is taken, so the first spawn after it is cleared still gets
  // window-1.
  h.exiting->store(false);
  spawn_reserve(h.context);
  EXPECT_TRUE(h.system.exists("window-1"));
}

TEST(WindowPool, FailedReserveBuildIsDroppedSoTheNextRefillTriesAgain) {
  Harness h;
  // The label is registered as the reserve before the build runs. If the failed build left it
  // registered, the second spawn would be refused.
  h.system.failing_builds = {"window-1"};
  spawn_reserve(h.context);
  EXPECT_FALSE(h.context.registry->is_open_window_in_use("window-1"));
  spawn_reserve(h.context);
  EXPECT_TRUE(h.system.exists("window-2"));
  EXPECT_TRUE(h.context.registry->is_reserve_window("window-2"));
}

TEST(WindowPool, BlankWindowBeforeTheReserveBootedIsAVisibleFallbackWithItsOwnTab) {
  Harness h;
  h.start_with_main();
  setup(h.context);
  // window-1 is open but never booted, so it cannot be claimed and the fallback takes number 2.
  // The refill is requested all the same.
  activate_blank_window(h.context, std::nullopt);
  ASSERT_TRUE(h.system.exists("window-2"));
  EXPECT_TRUE(h.system.windows["window-2"].visible);
  EXPECT_TRUE(h.context.registry->is_open_window_in_use("window-2"));
  EXPECT_EQ(h.prespawned, (std::vector<std::string>{"main", "window-2"}));
  EXPECT_EQ(h.replenishes, 1);
}

TEST(WindowPool, BlankWindowClaimsTheReadyReserveAndAnnouncesThePanel) {
  Harness h;
  spawn_reserve(h.context);
  h.boot("window-1");
  activate_blank_window(h.context, PanelSpec{"sftp", {{"host", 4}}, "box"});
  EXPECT_TRUE(h.system.windows["window-1"].visible);
  EXPECT_TRUE(h.context.registry->is_open_window_in_use("window-1"));
  ASSERT_EQ(h.system.emitted.size(), 1u);
  EXPECT_EQ(h.system.emitted[0].second,
            (nlohmann::json{{"panel", "sftp"}, {"panel_desc", {{"host", 4}}}, {"panel_title", "box"}}));
  // A claimed reserve gets its content through the event, so no first tab is started for it.
  EXPECT_TRUE(h.prespawned.empty());
  EXPECT_EQ(h.replenishes, 1);
}

TEST(WindowPool, TwoQuickRequestsGetTheReserveThenAFallback) {
  Harness h;
  spawn_reserve(h.context);
  h.boot("window-1");
  activate_blank_window(h.context, std::nullopt);
  // The counted refill built nothing, so the second request finds no reserve and opens window-2 as
  // a fallback with its own tab.
  activate_blank_window(h.context, std::nullopt);
  EXPECT_TRUE(h.system.windows["window-1"].visible);
  EXPECT_TRUE(h.system.windows["window-2"].visible);
  EXPECT_EQ(h.prespawned, std::vector<std::string>{"window-2"});
  EXPECT_EQ(h.system.emitted[0].second, activate_blank_event(std::nullopt));
}

TEST(WindowPool, AVanishedReserveFallsBackToANewWindow) {
  Harness h;
  spawn_reserve(h.context);
  h.boot("window-1");
  // Only the fake forgets the window. The registry still hands it out as ready, so the existence
  // check after the claim has to catch this.
  h.system.windows.erase("window-1");
  activate_blank_window(h.context, std::nullopt);
  EXPECT_TRUE(h.system.exists("window-2"));
  EXPECT_EQ(h.prespawned, std::vector<std::string>{"window-2"});
}

TEST(WindowEvents, FocusOrderFollowsFocusGainsAndDestroys) {
  Harness h;
  h.start_with_main();
  setup(h.context);
  // A window in use must be known to both sides: the handler lists labels from the window system
  // and asks the registry for their role.
  h.system.windows["B"] = {};
  h.context.registry->register_window("B", tab::WindowRole::InUse);
  on_window_event(h.context, "main", WindowEvent::Focused);
  on_window_event(h.context, "B", WindowEvent::Focused);
  on_window_event(h.context, "main", WindowEvent::Focused);
  // Losing focus leaves the order alone, so "main" stays in front of "B".
  on_window_event(h.context, "main", WindowEvent::Unfocused);
  EXPECT_EQ(h.focus.snapshot(), (std::vector<std::string>{"main", "B"}));
  h.system.windows.erase("main");
  on_window_event(h.context, "main", WindowEvent::Destroyed);
  EXPECT_EQ(h.focus.snapshot(), std::vector<std::string>{"B"});
  EXPECT_FALSE(h.system.quit_called);
  // "B" is still in use, so destroying "main" leads to a refill and not to a quit.
  EXPECT_EQ(h.replenishes, 1);
}

TEST(WindowEvents, DestroyingAnUnclaimedReserveReplenishesWithoutQuittingWhileAWindowIsInUse) {
  Harness h;
  h.start_with_main();
  setup(h.context);
  h.system.windows.erase("window-1");
  // "main" is still in use, so the lost reserve is simply replaced.
  on_window_event(h.context, "window-1", WindowEvent::Destroyed);
  EXPECT_FALSE(h.system.quit_called);
  EXPECT_EQ(h.replenishes, 1);
}

TEST(WindowEvents, DestroyingTheLastWindowInUseQuitsThoughTheReserveRemains) {
  // Quitting is decided before the exiting flag is read, so both values must give the same
  // outcome.
  for (bool exiting : {false, true}) {
    Harness h;
    h.start_with_main();
    setup(h.context);
    h.exiting->store(exiting);
    h.system.windows.erase("main");
    on_window_event(h.context, "main", WindowEvent::Destroyed);
    EXPECT_TRUE(h.system.quit_called) << exiting;
    EXPECT_EQ(h.replenishes, 0) << exiting;
  }
}

TEST(WindowEvents, ADestroyedWindowReleasesWhatItHeldAfterItsTabsAreClosed) {
  Harness h;
  h.start_with_main();
  setup(h.context);
  h.system.windows["B"] = {};
  h.context.registry->register_window("B", tab::WindowRole::InUse);
  std::vector<std::string> released;
  h.context.release_window = [&](const std::string& label) {
    // Runs inside the destroy handling, where a count above zero would mean the refill was
    // requested too early.
    EXPECT_EQ(h.replenishes, 0) << "released before the replacement is prepared";
    released.push_back(label);
  };
  h.system.windows.erase("B");
  on_window_event(h.context, "B", WindowEvent::Destroyed);
  // A focus event for another window must not trigger a release.
  on_window_event(h.context, "main", WindowEvent::Focused);
  EXPECT_EQ(released, std::vector<std::string>{"B"});
}

TEST(WindowEvents, NoReplacementWhileExiting) {
  Harness h;
  h.start_with_main();
  setup(h.context);
  h.system.windows["B"] = {};
  h.context.registry->register_window("B", tab::WindowRole::InUse);
  h.exiting->store(true);
  h.system.windows.erase("B");
  on_window_event(h.context, "B", WindowEvent::Destroyed);
  EXPECT_EQ(h.replenishes, 0);
  // "main" keeps the process alive, so the exiting flag suppresses the refill without causing a
  // quit.
  EXPECT_FALSE(h.system.quit_called);
}

}  // namespace
}  // namespace window_pool
