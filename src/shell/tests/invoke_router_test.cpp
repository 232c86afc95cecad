/*
 * Sends commands through an InvokeRouter and checks which side answers and with what error.
 * Commands that start with "plugin:" pass the allow list for the window's label, then go to the
 * plugin whose name stands before the bar; the others go to the dispatcher. EchoPlugin and
 * RecordingDispatcher are the two ends, and their answers arrive before route returns, which the
 * fixture's helper depends on.
 */
#include "shell/invoke_router.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

class EchoPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "sql"; }
  void invoke(std::string_view op, const CommandCall& call, Reply reply) override {
    // Throws a JSON type error when "db" is not a text.
    reply.ok({{"op", std::string(op)}, {"db", call.args.at("db").get<std::string>()}});
  }
};

class RecordingDispatcher final : public CommandDispatcher {
 public:
  // Points at the fixture's vector, because the router owns the dispatcher and the test could not
  // ask it for its calls.
  std::vector<CommandCall>* calls;
  explicit RecordingDispatcher(std::vector<CommandCall>* c) : calls(c) {}
  void dispatch(const CommandCall& call, Reply reply) override {
    calls->push_back(call);
    reply.ok("done");
  }
};

struct RouterTest : ::testing::Test {
  AllowList allow{{default_capability()}};
  InvokeRouter router{allow};
  std::vector<CommandCall> backend_calls;

  InvokeOutcome route(const std::string& name, nlohmann::json args, const std::string& label) {
    InvokeOutcome got;
    // The callback writes to a local by reference, so an answer given after this function returned
    // would write to a dead object.
    router.route({name, std::move(args), label}, Reply(name, [&](InvokeOutcome o) { got = std::move(o); }));
    return got;
  }

  void SetUp() override {
    router.add_plugin(std::make_unique<EchoPlugin>());
    router.set_dispatcher(std::make_unique<RecordingDispatcher>(&backend_calls));
  }
};

TEST_F(RouterTest, PluginCommandReachesItsPlugin) {
  const auto got = route("plugin:sql|select", {{"db", "sqlite:x"}}, "window-12");
  ASSERT_TRUE(got.ok) << got.error;
  EXPECT_EQ(std::get<nlohmann::json>(got.value), nlohmann::json({{"op", "select"}, {"db", "sqlite:x"}}));
}

TEST_F(RouterTest, RefusedPluginCommandsNameCommandAndWindow) {
  struct Case {
    const char* command;
    const char* label;
  } cases[] = {{"plugin:process|exit", "main"}, {"plugin:sql|load", "reserve"}, {"plugin:os|type", "window-1"}};
  for (const auto& c : cases) {
    // With no "db" argument, a command that slipped past the allow list would give another error
    // text.
    const auto got = route(c.command, nlohmann::json::object(), c.label);
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.error, std::string(c.command) + " is not allowed in window \"" + c.label + "\"");
  }
}

TEST_F(RouterTest, AllowedCommandWithoutPluginIsUnavailable) {
  // The allow list passes this one, but no plugin called tray is registered, hence the different
  // wording.
  const auto got = route("plugin:tray|new", nlohmann::json::object(), "main");
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.error, "plugin:tray|new is not available");
}

TEST_F(RouterTest, BackendCommandsWorkInEveryWindow) {
  for (const char* label : {"main", "window-4", "reserve"}) {
    const auto got = route("get_config", nlohmann::json::object(), label);
    EXPECT_TRUE(got.ok) << label;
  }
  ASSERT_EQ(backend_calls.size(), 3u);
  EXPECT_EQ(backend_calls[2].window_label, "reserve");
  EXPECT_EQ(backend_calls[0].name, "get_config");
}

TEST_F(RouterTest, WrongArgumentShapeFailsTheCall) {
  // The number 5 makes EchoPlugin throw before it answers, so the error text has to come from the
  // router.
  const auto got = route("plugin:sql|load", {{"db", 5}}, "main");
  EXPECT_FALSE(got.ok);
  EXPECT_TRUE(got.error.starts_with("invalid arguments for plugin:sql|load: ")) << got.error;
}

TEST(Router, WithoutDispatcherBackendCommandsAreUnknown) {
  AllowList allow{{default_capability()}};
  InvokeRouter router{allow};
  InvokeOutcome got;
  router.route({"spawn_tab", {}, "main"}, Reply("spawn_tab", [&](InvokeOutcome o) { got = std::move(o); }));
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.error, "unknown command spawn_tab");
}

}  // namespace
}  // namespace shell
