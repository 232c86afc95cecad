/*
 * Drives the window commands through a real Dispatcher, with windows faked and tabs backed by live
 * shells. Windows wires the services together, and call() sends one command as a given window and
 * returns its parsed answer. The first test follows a tab from main into a torn-off window and
 * checks that its frames follow; the second checks what a closing window refuses. Both share the
 * registry in DispatchHarness, so each step depends on the state left by the one before.
 */
#include "commands/window_commands.h"

#include <gtest/gtest.h>

#include <asio/system_executor.hpp>

#include "commands/tests/dispatch_harness.h"
#include "window_pool/prespawn.h"
#include "window_pool/tests/fake_window_system.h"
#include "window_pool/window_events.h"
#include "window_pool/window_pool.h"

namespace {

using commands::testing::Answer;
using commands::testing::DispatchHarness;
using nlohmann::json;
using tab::testing::RecordedEvent;

// An empty list is enough here: frames are read by the drag-target and screen-point commands,
// which neither test calls.
class NoFrames final : public window_pool::WindowQueries {
 public:
  std::vector<window_pool::WindowFrame> frames() override { return {}; }
};

// The window commands over fake windows, with real tabs: "main" exists as
// the shell builds it, and the first tab of a window is a real /bin/sh.
struct Windows {
  // Members are destroyed in reverse order, so the dispatcher goes before the fakes that the
  // services point to by raw address.
  DispatchHarness base;
  window_pool::FakeWindowSystem system;
  NoFrames queries;
  lib::FocusOrder focus;
  std::shared_ptr<commands::WindowServices> services = std::make_shared<commands::WindowServices>();
  std::unique_ptr<commands::Dispatcher> dispatcher;
  int replenishes = 0;

  Windows() {
    auto& config = base.state().config->config;
    config.shell = "/bin/sh";
    config.login_shell = false;
    commands::AppState state = base.state();
    services->context = window_pool::WindowContext{
        state.registry, std::make_shared<window_pool::WindowCounter>(), &system, std::make_shared<std::atomic<bool>>(false),
        &focus,
        [state](const std::string& label) { window_pool::prespawn(state.registry, *state.tabs, state.config, label); },
        [this] { ++replenishes; }};
    services->queries = &queries;
    // Keeps `this`, as the replenish callback does, so a Windows must stay at the address where it
    // was built.
    services->emit_to = [this](const std::string& label, const std::string& event, const json& payload) {
      return system.emit(label, event, payload);
    };
    // Set only after the prespawn callback has copied `state`. A copy that held `services` would
    // make them own themselves through their context, and they would never be freed.
    state.windows = services;
    dispatcher = std::make_unique<commands::Dispatcher>(state, asio::system_executor());
    system.windows["main"] = {window_pool::WindowBuild{"main", window_pool::WindowBuildKind::Fallback}, true};
    window_pool::setup(services->context);
  }

  // Only for commands that reply before invoke() returns: the reply is read straight afterwards,
  // and the callback writes to a local of this call.
  Answer call(const std::string& window, const std::string& name, const json& args) {
    std::optional<commands::Reply> reply;
    dispatcher->invoke({name, args, window, [&](commands::Reply r) { reply = std::move(r); }});
    return Answer{reply->ok, json::parse(reply->json)};
  }
  // Waits for a render event of tab `id` addressed to `label`; false when none turns up. Matching
  // the label as well as the id is what shows that frames changed windows.
  bool frame_in(const std::string& label, std::uint64_t id) {
    return base.tabs()
        .emitter->wait_for([&](const RecordedEvent& e) {
          return e.name == "terminal:render" && e.label == label && e.payload["tab_id"] == id;
        })
        .has_value();
  }
};

TEST(WindowCommandsTest, TearOffAndAttachMoveALiveTabWhoseFramesFollow) {
  Windows w;
  const Answer reserve = w.call("window-1", "bootstrap_window", {{"label", "window-1"}});
  EXPECT_EQ(reserve.value, (json{{"mode", "reserve"}, {"tabs", json::array()}}));
  // Asking twice gives the same answer, so a bootstrap alone does not turn a reserve window into a
  // normal one.
  EXPECT_EQ(w.call("window-1", "bootstrap_window", {{"label", "window-1"}}).value, reserve.value);

  const Answer main = w.call("main", "bootstrap_window", {{"label", "main"}});
  ASSERT_EQ(main.value["mode"], "normal");
  ASSERT_EQ(main.value["tabs"].size(), 1u);
  const std::uint64_t id = main.value["tabs"][0]["id"];
  EXPECT_TRUE(w.frame_in("main", id));
  EXPECT_EQ(w.call("main", "bootstrap_window", {{"label", "window-1"}}).error(),
            "window main cannot act on window window-1");

  const json attach = {{"args", {{"tab_ids", {id}}, {"target_label", "window-1"}, {"payload", {{"drop", 1}}}}}};
  // window-1 is still a reserve, so it cannot take tabs. The identical request succeeds below,
  // once the tear-off has put the window to use.
  EXPECT_EQ(w.call("main", "attach_tabs", attach).error(), "window window-1 is not available");

  const Answer torn = w.call(
      "main", "tear_off_window", {{"args", {{"screen_x", 500}, {"screen_y", 400}, {"width", 800}, {"height", 600}}}});
  ASSERT_EQ(torn.value, json("window-1"));
  const auto& placed = w.system.windows["window-1"];
  EXPECT_TRUE(placed.visible);
  // The given point becomes the middle of the window: 500 - 800/2 = 100 across and 400 - 600/2 =
  // 100 down.
  EXPECT_EQ(placed.build.x, 100);
  EXPECT_EQ(placed.build.y, 100);
  EXPECT_EQ(placed.build.width, 800);

  const Answer moved = w.call("main", "attach_tabs", attach);
  ASSERT_TRUE(moved.ok) << moved.value;
  ASSERT_EQ(moved.value.size(), 1u);
  EXPECT_EQ(moved.value[0]["id"], id);
  ASSERT_FALSE(w.system.emitted.empty());
  EXPECT_EQ(w.system.emitted.back().first, "window-1");
  // The payload reaches the target window unchanged, through the emit_to callback wired up in
  // Windows.
  EXPECT_EQ(w.system.emitted.back().second["payload"], (json{{"drop", 1}}));
  EXPECT_TRUE(w.frame_in("window-1", id));

  // The source window's end no longer ends the tab.
  window_pool::on_window_event(w.services->context, "main", window_pool::WindowEvent::Destroyed);
  EXPECT_EQ(w.base.tabs().registry->window_of(id), "window-1");
  // The same call returned an empty tab list at the start; now it returns the moved tab.
  EXPECT_EQ(w.call("window-1", "bootstrap_window", {{"label", "window-1"}}).value["tabs"].size(), 1u);

  EXPECT_EQ(w.call("window-1", "close_tab", {{"tabId", id}}).value, json(nullptr));
  EXPECT_TRUE(w.base.tabs().wait_exit(id));
}

TEST(WindowCommandsTest, AClosingWindowGetsNoFramesAndTakesNoTabs) {
  Windows w;
  const Answer main = w.call("main", "bootstrap_window", {{"label", "main"}});
  ASSERT_EQ(main.value["tabs"].size(), 1u);
  const std::uint64_t id = main.value["tabs"][0]["id"];
  EXPECT_EQ(w.call("window-1", "prepare_window_close", {{"label", "main"}}).error(),
            "window window-1 cannot act on window main");
  EXPECT_EQ(w.call("main", "prepare_window_close", {{"label", "main"}}).value, json(nullptr));
  // The tab itself is still alive, as close_tab below shows; only its frames have nowhere to go.
  EXPECT_EQ(w.base.tabs().registry->render_target(id), std::nullopt);
  // With no tabs listed, the refusal can only be about the target. json::array() is spelled out
  // because a bare {} would not become a JSON array.
  const json attach = {{"args", {{"tab_ids", json::array()}, {"target_label", "main"}, {"payload", nullptr}}}};
  EXPECT_EQ(w.call("main", "attach_tabs", attach).error(), "window main is not available");
  EXPECT_EQ(w.call("main", "close_tab", {{"tabId", id}}).value, json(nullptr));
  EXPECT_TRUE(w.base.tabs().wait_exit(id));
}

}  // namespace
