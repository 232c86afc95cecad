/*
 * Runs the prespawn against the tab harness: one test starts a shell and waits for its first
 * render event, the other removes the engine factory and compares the line written to standard
 * error.
 */
#include "window_pool/prespawn.h"

#include <gtest/gtest.h>

#include "tab/tests/tab_test_support.h"

namespace {

using tab::testing::RecordedEvent;
using tab::testing::TabHarness;

TEST(PrespawnTest, StartsAHundredByThirtyTabInTheWindow) {
  TabHarness h;
  h.config->config.shell = "/bin/sh";
  h.registry->register_window("window-4", tab::WindowRole::InUse);
  window_pool::prespawn(h.registry, h.services(), h.config, "window-4");
  const auto tabs = h.registry->window_tabs("window-4");
  ASSERT_EQ(tabs.size(), 1u);
  const std::uint64_t id = tabs[0].id;
  EXPECT_EQ(tabs[0].kind, wire::TabInfo::Kind::Terminal);
  // The frame arrives asynchronously, so the test waits for it; its payload shows that the
  // requested grid reached the rendered output.
  const auto frame = h.emitter->wait_for([&](const RecordedEvent& e) { return e.name == "terminal:render"; });
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->label, "window-4");
  EXPECT_EQ(frame->payload["tab_id"], id);
  EXPECT_EQ(frame->payload["cols"], 100);
  EXPECT_EQ(frame->payload["rows"], 30);
  // Closing the tab and waiting for its exit keeps the shell from outliving the test.
  ASSERT_TRUE(h.registry->close(id));
  EXPECT_TRUE(h.wait_exit(id));
}

TEST(PrespawnTest, AFailureIsLoggedAndLeavesTheWindowWithoutATab) {
  TabHarness h;
  tab::TabServices services = h.services();
  // `services` is a local copy, so clearing the factory does not alter the harness.
  services.engine_factory = nullptr;
  ::testing::internal::CaptureStderr();
  window_pool::prespawn(h.registry, services, h.config, "main");
  // The whole captured text is compared, so any further output to standard error would fail the
  // test too.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "prespawn: failed to spawn tab for main: no terminal engine is available to this build\n");
  EXPECT_TRUE(h.registry->window_tabs("main").empty());
}

}  // namespace
