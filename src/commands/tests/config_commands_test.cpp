#include "commands/config_commands.h"

#include <gtest/gtest.h>

#include "commands/tests/dispatch_harness.h"
#include "config/config_json.h"
#include "lib/json_writer.h"

namespace {

using commands::testing::Answer;
using commands::testing::DispatchHarness;
using lib::testing::read_text;
using nlohmann::json;

json json_of(const config::Config& config) {
  lib::JsonWriter out;
  config::write_json(out, config);
  return json::parse(out.text());
}

class ConfigCommandsTest : public ::testing::Test {
 protected:
  ConfigCommandsTest() {
    auto loaded = config::Config::load();
    EXPECT_TRUE(loaded.ok());
    harness.state().config->config = loaded.value();
  }

  json stored() { return harness.call("get_config").value; }
  std::string file() { return read_text(harness.data_dir() / "config.toml"); }
  config::Config reloaded() {
    auto loaded = config::Config::load();
    EXPECT_TRUE(loaded.ok());
    return loaded.value();
  }

  DispatchHarness harness;
};

TEST_F(ConfigCommandsTest, GetConfigAnswersTheSharedRecord) {
  harness.state().config->config.font_size = 17.5;
  const Answer answer = harness.call("get_config");
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, json_of(harness.state().config->config));
  EXPECT_EQ(answer.value["font_size"], 17.5);
}

TEST_F(ConfigCommandsTest, DefaultConfigIgnoresEveryChange) {
  ASSERT_TRUE(harness.call("set_keybindings", R"({"keybindings":{"copy":"Ctrl+C"}})").ok);
  ASSERT_TRUE(harness
                  .call("set_terminal_prefs",
                        R"({"prefs":{"font_family":"Mono","font_size":9,"line_height":1,"login_shell":false,
                               "scrollback_lines":5}})")
                  .ok);
  const Answer answer = harness.call("default_terminal_config", "null");
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, json_of(config::Config::defaults()));
  EXPECT_EQ(answer.value["keybindings"], json::object());
}

TEST_F(ConfigCommandsTest, KeybindingsAreReplacedWhole) {
  ASSERT_TRUE(harness.call("set_keybindings", R"({"keybindings":{"copy":"Ctrl+C","paste":"Ctrl+V"}})").ok);
  ASSERT_TRUE(harness.call("set_keybindings", R"({"keybindings":{"paste":"Ctrl+Shift+V"}})").ok);
  EXPECT_EQ(stored()["keybindings"], json::parse(R"({"paste":"Ctrl+Shift+V"})"));
  EXPECT_EQ(reloaded().keybindings, (std::map<std::string, std::string>{{"paste", "Ctrl+Shift+V"}}));

  const Answer emptied = harness.call("set_keybindings", R"({"keybindings":{}})");
  EXPECT_TRUE(emptied.ok);
  EXPECT_EQ(emptied.value, json(nullptr));
  EXPECT_EQ(stored()["keybindings"], json::object());
  EXPECT_TRUE(reloaded().keybindings.empty());
  EXPECT_NE(file().find("[keybindings]"), std::string::npos);
}

TEST_F(ConfigCommandsTest, BadThemeColourFallsBackToItsDefault) {
  json theme = json_of(config::Config::defaults())["theme"];
  theme["palette"][3] = "yellowish";
  theme["background"] = "#123";
  ::testing::internal::CaptureStderr();
  const Answer answer = harness.call("set_theme", json{{"theme", theme}}.dump());
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, json(nullptr));
  const std::string fallback = config::Theme::defaults().palette[3];
  EXPECT_EQ(log, "[config] theme.palette[3]: \"yellowish\" is not a hex color; using " + fallback + "\n");
  EXPECT_EQ(stored()["theme"]["palette"][3], fallback);
  EXPECT_EQ(stored()["theme"]["background"], "#123");
  EXPECT_EQ(reloaded().theme.palette[3], fallback);
  EXPECT_EQ(reloaded().theme.background, "#123");
}

TEST_F(ConfigCommandsTest, TerminalPrefsWithoutShellClearIt) {
  harness.state().config->config.shell = "/bin/zsh";
  ASSERT_TRUE(config::Config::save(harness.state().config->config).ok());
  const Answer answer = harness.call("set_terminal_prefs", R"({"prefs":{"font_family":"","font_size":1,
      "line_height":0.5,"login_shell":false,"scrollback_lines":0}})");
  ASSERT_TRUE(answer.ok) << answer.value;
  const json now = stored();
  EXPECT_EQ(now["shell"], json(nullptr));
  EXPECT_EQ(now["font_family"], "");
  EXPECT_EQ(now["font_size"], 1.0);
  EXPECT_EQ(now["line_height"], 0.5);
  EXPECT_EQ(now["scrollback_lines"], 0);
  EXPECT_EQ(file().find("\nshell ="), std::string::npos);
  EXPECT_EQ(reloaded().shell, std::nullopt);
}

TEST_F(ConfigCommandsTest, UnboundArgumentsChangeNothing) {
  const std::string before_file = file();
  const json before = stored();
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  };
  const Case cases[] = {
      {"set_terminal_prefs", R"({"prefs":{"font_family":"x","line_height":1,"login_shell":true,"scrollback_lines":1}})",
       "invalid args `prefs` for command `set_terminal_prefs`: missing field `font_size`"},
      {"set_terminal_prefs",
       R"({"prefs":{"font_family":"x","font_size":0,"line_height":1,"login_shell":true,"scrollback_lines":1}})",
       "config error: invalid value 0 for `font_size`: expected a number from 1 to 400"},
      {"set_terminal_prefs",
       R"({"prefs":{"font_family":"x","font_size":12,"line_height":-1,"login_shell":true,"scrollback_lines":1}})",
       "config error: invalid value -1 for `line_height`: expected a number from 0.5 to 5"},
      {"set_theme", R"({"theme":{"palette":["#000"]}})",
       "invalid args `theme` for command `set_theme`: invalid length 1, expected an array of length 16"},
      {"set_keybindings", R"({"keybindings":{"copy":1}})",
       "invalid args `keybindings` for command `set_keybindings`: invalid type: integer `1`, expected a string"},
      {"set_keybindings", R"({"keybindings":["copy"]})",
       "invalid args `keybindings` for command `set_keybindings`: invalid type: sequence, expected a map"},
      {"set_ui_prefs", R"({})",
       "invalid args `ui` for command `set_ui_prefs`: command set_ui_prefs missing required key ui"},
  };
  for (const auto& c : cases) {
    const Answer answer = harness.call(c.command, c.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error(), c.error);
  }
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(file(), before_file);
}

TEST_F(ConfigCommandsTest, UiPrefsMissingKeysTakeTheirDefaults) {
  harness.state().config->config.ui.show_size = false;
  harness.state().config->config.ui.show_hidden_files = true;
  ASSERT_TRUE(harness.call("set_ui_prefs", R"({"ui":{"startup_view":"home","toast_notifications":false}})").ok);
  config::UiPrefs expected;
  expected.startup_view = config::StartupView::Home;
  expected.toast_notifications = false;
  EXPECT_EQ(harness.state().config->config.ui, expected);
  EXPECT_EQ(reloaded().ui, expected);
}

TEST_F(ConfigCommandsTest, FailedSaveKeepsTheChangeInMemory) {
  // A data directory below a plain file can never be created, even by root.
  const auto blocker = harness.data_dir() / "plain-file";
  lib::testing::write_text(blocker, "x");
  Answer answer;
  {
    lib::testing::ScopedEnv unwritable("TOLMO_DATA_DIR", (blocker / "data").string());
    answer = harness.call("set_keybindings", R"({"keybindings":{"find":"Ctrl+F"}})");
  }
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error().rfind("io error: ", 0), 0u) << answer.error();
  EXPECT_EQ(stored()["keybindings"], json::parse(R"({"find":"Ctrl+F"})"));
  EXPECT_TRUE(reloaded().keybindings.empty());
}

}  // namespace
