#include <gtest/gtest.h>

#include <asio/system_executor.hpp>
#include <thread>

#include "commands/tests/dispatch_harness.h"
#include "ssh/ssh_shell_pool.h"

namespace {

using commands::InvokeBody;
using commands::testing::Answer;
using commands::testing::DispatchHarness;
using nlohmann::json;
using tab::testing::RecordedEvent;

json bytes_json(std::string_view text) { return json(std::vector<std::uint8_t>(text.begin(), text.end())); }

std::string args_of(const json& value) { return value.dump(); }

bool frame_of(const RecordedEvent& e, std::uint64_t id) {
  return e.name == "terminal:render" && e.payload["tab_id"] == id;
}

// Local tabs run /bin/sh with a known prompt.
struct LocalTabs {
  DispatchHarness harness;
  lib::testing::ScopedEnv prompt{"PS1", "tolmo> "};

  LocalTabs() {
    auto& config = harness.state().config->config;
    config.shell = "/bin/sh";
    config.login_shell = false;
  }

  std::uint64_t spawn(const json& args) {
    const Answer spawned = harness.call("spawn_tab", args_of({{"args", args}}));
    EXPECT_TRUE(spawned.ok) << spawned.value;
    return spawned.ok ? spawned.value.get<std::uint64_t>() : 0;
  }
  bool row_shows(const std::string& text) {
    return harness.tabs().emitter->wait_for([&](const RecordedEvent& e) { return tab::testing::frame_has_row(e, text); })
        .has_value();
  }
  bool frame_sized(std::uint64_t id, std::uint16_t cols, std::uint16_t rows) {
    return harness.tabs()
        .emitter->wait_for([&](const RecordedEvent& e) {
          return frame_of(e, id) && e.payload["cols"] == cols && e.payload["rows"] == rows;
        })
        .has_value();
  }
  void close(std::uint64_t id) {
    EXPECT_EQ(harness.call("close_tab", args_of({{"tabId", id}})).value, json(nullptr));
    EXPECT_TRUE(harness.tabs().wait_exit(id));
  }
};

TEST(TabCommandsTest, LocalTabThroughTheDispatcher) {
  LocalTabs t;
  lib::testing::TempDir dir;
  const std::uint64_t id =
      t.spawn({{"cols", 40}, {"rows", 10}, {"cell_width_px", 8}, {"cell_height_px", 16}, {"cwd", dir.path().string()}});
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(t.row_shows("tolmo>"));
  const json expected_info = {{"id", id},          {"title", ""},           {"kind", "terminal"},
                              {"host_id", nullptr}, {"host_label", nullptr}, {"disable_sftp", false},
                              {"disable_ssh", false}};
  EXPECT_EQ(t.harness.call("list_tabs").value, json::array({expected_info}));

  EXPECT_EQ(t.harness.call("write_input", args_of({{"tabId", id}, {"bytes", bytes_json("echo hi\r")}})).value,
            json(nullptr));
  ASSERT_TRUE(t.row_shows("hi"));
  const Answer copied = t.harness.call(
      "copy_selection_text", args_of({{"tabId", id}, {"startCol", 0}, {"startRow", 1}, {"endCol", 39}, {"endRow", 1}}));
  EXPECT_TRUE(copied.ok);
  EXPECT_EQ(copied.value, json("hi"));
  EXPECT_EQ(t.harness.call("terminal_cwd", args_of({{"tabId", id}})).value, json(dir.path().string()));
  EXPECT_EQ(t.harness.call("tab_foreground_process", args_of({{"tabId", id}})).value, json(nullptr));

  EXPECT_EQ(t.harness.call("resize_tab",
                           args_of({{"tabId", id}, {"cols", 30}, {"rows", 8}, {"cellWidthPx", 8}, {"cellHeightPx", 16}}))
                .value,
            json(nullptr));
  EXPECT_TRUE(t.frame_sized(id, 30, 8));

  t.close(id);
  const Answer gone = t.harness.call("write_input", args_of({{"tabId", id}, {"bytes", bytes_json("x")}}));
  EXPECT_EQ(gone.error(), "tab " + std::to_string(id) + " not found");
  EXPECT_EQ(t.harness.call("forget_tab", args_of({{"tabId", id}})).value, json(nullptr));
  EXPECT_EQ(t.harness.call("list_tabs").value, json::array());
}

TEST(TabCommandsTest, ATabShowsInTheCallingWindow) {
  LocalTabs t;
  t.harness.tabs().registry->register_window("window-3", tab::WindowRole::InUse);
  const Answer spawned = t.harness.call("spawn_tab", R"({"args":{"cols":20,"rows":5,"cell_width_px":8,"cell_height_px":16}})",
                                        std::string("window-3"));
  ASSERT_TRUE(spawned.ok) << spawned.value;
  const std::uint64_t id = spawned.value;
  EXPECT_EQ(t.harness.tabs().registry->window_of(id), "window-3");
  EXPECT_TRUE(t.harness.tabs().emitter->wait_for(
      [&](const RecordedEvent& e) { return frame_of(e, id) && e.label == "window-3"; }));
  t.close(id);
}

TEST(TabCommandsTest, ZeroSizesBecomeOneCellOfOnePixel) {
  LocalTabs t;
  // The array form of the record binds like the object form.
  const std::uint64_t id = t.spawn(json::array({0, 0, 0, 0, nullptr}));
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(t.frame_sized(id, 1, 1));
  t.close(id);

  const std::uint64_t sized = t.spawn({{"cols", 12}, {"rows", 4}, {"cell_width_px", 8}, {"cell_height_px", 16}});
  ASSERT_TRUE(t.frame_sized(sized, 12, 4));
  EXPECT_EQ(t.harness.call("resize_tab",
                           args_of({{"tabId", sized}, {"cols", 0}, {"rows", 0}, {"cellWidthPx", 0}, {"cellHeightPx", 0}}))
                .value,
            json(nullptr));
  EXPECT_TRUE(t.frame_sized(sized, 1, 1));
  t.close(sized);
}

TEST(TabCommandsTest, InputCommandsReachTheProgram) {
  LocalTabs t;
  const std::uint64_t id = t.spawn({{"cols", 40}, {"rows", 10}, {"cell_width_px", 8}, {"cell_height_px", 16}});
  ASSERT_TRUE(t.row_shows("tolmo>"));
  const auto ok = [&](const std::string& name, const json& args) {
    const Answer answer = t.harness.call(name, args_of(args));
    EXPECT_TRUE(answer.ok) << name << ": " << answer.value;
    EXPECT_EQ(answer.value, json(nullptr)) << name;
  };
  ok("write_paste", {{"tabId", id}, {"bytes", bytes_json("echo pasted")}});
  ok("write_key", {{"tabId", id}, {"event", json{{"code", "Enter"}, {"action", "press"}, {"utf8", nullptr}, {"unshifted_codepoint", 0}, {"shift", false}, {"ctrl", false}, {"alt", false}, {"super_key", false}, {"caps_lock", false}, {"num_lock", false}}}});
  EXPECT_TRUE(t.row_shows("pasted"));
  ok("write_mouse",
     {{"tabId", id},
      {"ev", json::array({"press", 0, 1, 1, false, false, false, false})}});
  ok("wheel_scroll", {{"tabId", id}, {"rows", -3}, {"col", 0}, {"row", 0}});
  for (const json& kind : {json{{"kind", "top"}}, json{{"kind", "bottom"}}, json{{"kind", "line_up"}},
                           json{{"kind", "line_down"}}, json{{"kind", "page_up"}}, json{{"kind", "page_down"}},
                           json{{"kind", "delta"}, {"delta", -2}}}) {
    ok("scroll_tab", {{"tabId", id}, {"kind", kind}});
  }
  ok("ack_render", {{"tabId", id}, {"generation", 1}});
  t.close(id);
}

struct AbsentCase {
  std::string name;
  json args;
  json value;          // the success value, or
  std::string error;   // the error text
};

TEST(TabCommandsTest, AbsentTabs) {
  DispatchHarness harness;
  const std::string missing = "tab 99 not found";
  const AbsentCase cases[] = {
      {"write_input", {{"tabId", 99}, {"bytes", json::array({65})}}, nullptr, missing},
      {"write_paste", {{"tabId", 99}, {"bytes", json::array()}}, nullptr, missing},
      {"write_key", {{"tabId", 99}, {"event", json{{"code", "Enter"}, {"action", "press"}, {"utf8", nullptr}, {"unshifted_codepoint", 0}, {"shift", false}, {"ctrl", false}, {"alt", false}, {"super_key", false}, {"caps_lock", false}, {"num_lock", false}}}},
       nullptr, missing},
      {"write_mouse", {{"tabId", 99}, {"ev", json::array({"press", 0, 1, 1, false, false, false, false})}},
       nullptr, missing},
      {"wheel_scroll", {{"tabId", 99}, {"rows", 1}, {"col", 0}, {"row", 0}}, nullptr, missing},
      {"scroll_tab", {{"tabId", 99}, {"kind", {{"kind", "top"}}}}, nullptr, missing},
      {"resize_tab", {{"tabId", 99}, {"cols", 1}, {"rows", 1}, {"cellWidthPx", 1}, {"cellHeightPx", 1}}, nullptr,
       missing},
      {"copy_selection_text", {{"tabId", 99}, {"startCol", 0}, {"startRow", 0}, {"endCol", 0}, {"endRow", 0}}, nullptr,
       missing},
      {"ack_render", {{"tabId", 99}, {"generation", 4}}, nullptr, ""},
      {"close_tab", {{"tabId", 99}}, nullptr, ""},
      {"forget_tab", {{"tabId", 99}}, nullptr, ""},
      {"tab_foreground_process", {{"tabId", 99}}, nullptr, ""},
      {"terminal_cwd", {{"tabId", 99}}, nullptr, ""},
      {"list_tabs", json::object(), json::array(), ""},
  };
  for (const auto& c : cases) {
    const Answer answer = harness.call(c.name, args_of(c.args));
    if (c.error.empty()) {
      EXPECT_TRUE(answer.ok) << c.name << ": " << answer.value;
      EXPECT_EQ(answer.value, c.value) << c.name;
    } else {
      EXPECT_EQ(answer.error(), c.error) << c.name;
    }
  }
}

struct BindingCase {
  std::string name;
  InvokeBody body;
  std::optional<std::string> window;
  std::string error;
};

TEST(TabCommandsTest, BindingFailuresAreTheReply) {
  DispatchHarness harness;
  const BindingCase cases[] = {
      {"write_input", json{{"tabId", 1}}, "main",
       "invalid args `bytes` for command `write_input`: command write_input missing required key bytes"},
      {"write_input", json::object(), "main",
       "invalid args `tabId` for command `write_input`: command write_input missing required key tabId"},
      {"write_input", json{{"tabId", 1}, {"bytes", json::array({256})}}, "main",
       "invalid args `bytes` for command `write_input`: invalid value: integer `256`, expected u8"},
      {"resize_tab", json{{"tabId", 1}, {"cols", -1}, {"rows", 1}, {"cellWidthPx", 1}, {"cellHeightPx", 1}}, "main",
       "invalid args `cols` for command `resize_tab`: invalid value: integer `-1`, expected u16"},
      {"resize_tab", json{{"tabId", 1}, {"cols", 70000}, {"rows", 1}, {"cellWidthPx", 1}, {"cellHeightPx", 1}}, "main",
       "invalid args `cols` for command `resize_tab`: invalid value: integer `70000`, expected u16"},
      {"resize_tab", json{{"tabId", 1.5}, {"cols", 1}, {"rows", 1}, {"cellWidthPx", 1}, {"cellHeightPx", 1}}, "main",
       "invalid args `tabId` for command `resize_tab`: invalid type: floating point `1.5`, expected u64"},
      {"wheel_scroll", json{{"tabId", 1}, {"rows", 3000000000LL}, {"col", 0}, {"row", 0}}, "main",
       "invalid args `rows` for command `wheel_scroll`: invalid value: integer `3000000000`, expected i32"},
      {"scroll_tab", json{{"tabId", 1}, {"kind", {{"kind", "sideways"}}}}, "main",
       "invalid args `kind` for command `scroll_tab`: unknown variant `sideways`, expected one of `top`, `bottom`, "
       "`line_up`, `line_down`, `page_up`, `page_down`, `delta`"},
      {"close_tab", std::vector<std::uint8_t>{1}, "main",
       "invalid args `tabId` for command `close_tab`: command close_tab expected a value for key tabId but the IPC call "
       "used a bytes payload"},
      {"spawn_tab", json{{"args", {{"cols", 1}}}}, "main",
       "invalid args `args` for command `spawn_tab`: missing field `rows`"},
      {"spawn_tab", json{{"args", json::array({1, 1, 1, 1})}}, std::nullopt,
       "command spawn_tab was not invoked from a window's page"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DispatchHarness::wait(harness.send(c.name, c.body, c.window)).error(), c.error) << c.name;
  }
  // A command without arguments ignores a raw body.
  EXPECT_EQ(DispatchHarness::wait(harness.send("list_tabs", std::vector<std::uint8_t>{1, 2})).value, json::array());
}

// Stands in for the connection pool: every shell it opens records what the
// tab sends it and can write into the tab.
class FakeShellPool final : public ssh::SshShellPool {
 public:
  struct Shell {
    wire::SshConnectConfig config;
    std::uint16_t cols = 0;
    std::uint16_t rows = 0;
    tab::Sender<tab::TerminalOutput> output;
    std::vector<tab::ShellInput> received;
    std::thread reader;
  };

  ~FakeShellPool() override {
    for (auto& shell : shells_) {
      shell->output.reset();
      shell->reader.join();
    }
  }

  tab::Sender<tab::ShellInput> open_shell(const wire::SshConnectConfig& config,
                                          tab::Sender<tab::TerminalOutput> output, std::uint16_t cols,
                                          std::uint16_t rows) override {
    auto [input_tx, input_rx] = tab::bounded<tab::ShellInput>(tab::SHELL_INPUT_CAPACITY);
    std::lock_guard lock(mutex_);
    auto shell = std::make_unique<Shell>(Shell{config, cols, rows, std::move(output), {}, {}});
    Shell* s = shell.get();
    s->reader = std::thread([this, s, rx = std::move(input_rx)] {
      while (auto message = rx.recv()) {
        std::lock_guard lock(mutex_);
        s->received.push_back(std::move(*message));
        cv_.notify_all();
      }
    });
    shells_.push_back(std::move(shell));
    return std::move(input_tx);
  }

  std::size_t opened() {
    std::lock_guard lock(mutex_);
    return shells_.size();
  }
  Shell& shell(std::size_t i) {
    std::lock_guard lock(mutex_);
    return *shells_.at(i);
  }
  bool wait_for(std::size_t i, const std::function<bool(const tab::ShellInput&)>& match) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, lib::testing::kProgressWait, [&] {
      const auto& received = shells_.at(i)->received;
      return std::any_of(received.begin(), received.end(), match);
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<Shell>> shells_;
};

json ssh_args(std::int64_t host_id, const std::string& label, int cols, int rows) {
  const json config = {{"host_id", host_id},
                       {"label", label},
                       {"hostname", "127.0.0.1"},
                       {"port", 22},
                       {"username", "me"},
                       {"auth", {{"kind", "agent"}}},
                       {"stored_fingerprint", nullptr},
                       {"forwards", json::array()},
                       {"disable_sftp", true},
                       {"disable_ssh", false}};
  return {{"args", {{"config", config}, {"cols", cols}, {"rows", rows}, {"cell_width_px", 0}, {"cell_height_px", 0}}}};
}

TEST(TabCommandsTest, SshTabsThroughTheDispatcher) {
  DispatchHarness base;
  auto pool = std::make_shared<FakeShellPool>();
  commands::AppState state = base.state();
  state.pool = pool;
  asio::thread_pool executor(1);
  commands::Dispatcher dispatcher(state, executor.get_executor());
  const auto call = [&](const std::string& name, const json& args) {
    std::optional<commands::Reply> reply;
    dispatcher.invoke({name, args, std::string("main"), [&](commands::Reply r) { reply = std::move(r); }});
    return Answer{reply->ok, json::parse(reply->json)};
  };

  const Answer first = call("connect_ssh_host", ssh_args(12, "box", 0, 0));
  const Answer second = call("connect_ssh_host", ssh_args(12, "box", 80, 24));
  ASSERT_TRUE(first.ok) << first.value;
  ASSERT_TRUE(second.ok) << second.value;
  const std::uint64_t id = first.value;
  EXPECT_NE(second.value.get<std::uint64_t>(), id);
  ASSERT_EQ(pool->opened(), 2u);
  EXPECT_EQ(pool->shell(0).config.hostname, "127.0.0.1");
  EXPECT_EQ(pool->shell(0).cols, 1);
  EXPECT_EQ(pool->shell(0).rows, 1);
  EXPECT_EQ(pool->shell(1).cols, 80);
  EXPECT_EQ(pool->shell(1).rows, 24);

  const json info = {{"id", id},         {"title", "box"},          {"kind", "ssh"},
                     {"host_id", 12},     {"host_label", "box"},     {"disable_sftp", true},
                     {"disable_ssh", false}};
  EXPECT_EQ(call("list_tabs", json::object()).value.size(), 2u);
  EXPECT_EQ(base.tabs().registry->window_tabs("main").front().host_label, "box");
  EXPECT_EQ(call("terminal_cwd", {{"tabId", id}}).value, json(nullptr));
  const auto listed = call("list_tabs", json::object()).value;
  EXPECT_TRUE(std::find(listed.begin(), listed.end(), info) != listed.end()) << listed;

  pool->shell(0).output.send(tab::TerminalOutput::data({'u', 'p', '\r', '\n'}));
  EXPECT_TRUE(base.tabs().emitter->wait_for([&](const RecordedEvent& e) { return frame_of(e, id); }));
  EXPECT_EQ(call("write_input", {{"tabId", id}, {"bytes", bytes_json("ls\r")}}).value, json(nullptr));
  EXPECT_TRUE(pool->wait_for(0, [](const tab::ShellInput& m) {
    const auto* data = std::get_if<tab::shell_input::Data>(&m);
    return data && data->bytes == tab::Bytes{'l', 's', '\r'};
  }));
  EXPECT_EQ(call("resize_tab", {{"tabId", id}, {"cols", 200}, {"rows", 50}, {"cellWidthPx", 9}, {"cellHeightPx", 18}})
                .value,
            json(nullptr));
  EXPECT_TRUE(pool->wait_for(0, [](const tab::ShellInput& m) {
    const auto* r = std::get_if<tab::shell_input::Resize>(&m);
    return r && r->pixel_width == 1800 && r->pixel_height == 900 && r->cols == 200 && r->rows == 50;
  }));
  EXPECT_EQ(call("tab_foreground_process", {{"tabId", id}}).value, json(nullptr));

  for (const std::uint64_t tab_id : {id, second.value.get<std::uint64_t>()}) {
    EXPECT_EQ(call("close_tab", {{"tabId", tab_id}}).value, json(nullptr));
    const auto exit = base.tabs().wait_exit(tab_id);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->payload["status"], 0);
  }
  EXPECT_TRUE(pool->wait_for(0, [](const tab::ShellInput& m) { return std::holds_alternative<tab::shell_input::Close>(m); }));
  executor.join();
}

TEST(TabCommandsTest, WithoutAConnectionPoolSshTabsAreRefused) {
  DispatchHarness harness;
  EXPECT_EQ(harness.call("connect_ssh_host", args_of(ssh_args(1, "box", 10, 5))).error(),
            "state `pool` of command `connect_ssh_host` is not managed");
}

TEST(TabCommandsTest, WithoutAnEngineNoTabStarts) {
  DispatchHarness base;
  commands::AppState state = base.state();
  auto services = std::make_shared<tab::TabServices>(*state.tabs);
  services->engine_factory = nullptr;
  state.tabs = services;
  auto pool = std::make_shared<FakeShellPool>();
  state.pool = pool;
  commands::Dispatcher dispatcher(state, asio::system_executor());
  const auto call = [&](const std::string& name, const json& args) {
    std::optional<commands::Reply> reply;
    dispatcher.invoke({name, args, std::string("main"), [&](commands::Reply r) { reply = std::move(r); }});
    return Answer{reply->ok, json::parse(reply->json)};
  };
  const std::string refused = "no terminal engine is available to this build";
  EXPECT_EQ(call("spawn_tab", {{"args", {{"cols", 10}, {"rows", 5}, {"cell_width_px", 1}, {"cell_height_px", 1}}}})
                .error(),
            refused);
  EXPECT_EQ(call("connect_ssh_host", ssh_args(1, "box", 10, 5)).error(), refused);
  EXPECT_EQ(pool->opened(), 0u);
  EXPECT_EQ(call("list_tabs", json::object()).value, json::array());
}

}  // namespace
