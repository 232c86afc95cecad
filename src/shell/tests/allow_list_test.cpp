/*
 * Checks which window labels may call which plugin commands. Label patterns are tried on their own
 * first; then a list built from the default capability is asked for calls that must pass and calls
 * that must be refused. Last, a malformed label pattern must make the list as a whole invalid.
 */
#include "shell/allow_list.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

// A star stands for any run of characters, the empty one included, so window-* takes "window-" but
// not "window", which lacks the dash. The pattern must cover the whole label: main refuses main2,
// and window-* refuses xwindow-1.
TEST(LabelMatches, Patterns) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  } cases[] = {
      {"main", "main", true},         {"main", "main2", false},       {"main", "mai", false},
      {"window-*", "window-12", true}, {"window-*", "window-", true},  {"window-*", "window", false},
      {"window-*", "xwindow-1", false}, {"*", "anything", true},       {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},     {"*-1", "window-1", true},      {"", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(label_matches(c.pattern, c.label), c.matches) << c.pattern << " vs " << c.label;
  }
}

TEST(AllowList, AppWindowsMayCallAllowedPluginCommands) {
  const AllowList list({default_capability()});
  ASSERT_TRUE(list.valid());
  for (const char* label : {"main", "window-1", "window-12"}) {
    for (const char* cmd : {"plugin:sql|load", "plugin:sql|select", "plugin:window|close", "plugin:process|restart",
                            "plugin:clipboard-manager|read_text", "plugin:event|emit_to", "plugin:updater|check",
                            "plugin:dialog|message", "plugin:app|version"}) {
      EXPECT_TRUE(list.allows(cmd, label)) << cmd << " in " << label;
    }
  }
}

TEST(AllowList, OtherLabelsMayCallNothing) {
  const AllowList list({default_capability()});
  // These are near misses: main-2 only begins like main, and Window-1 differs from an allowed
  // label by its capital alone, so case counts.
  for (const char* label : {"", "main-2", "reserve", "Window-1", "settings"}) {
    EXPECT_FALSE(list.allows("plugin:sql|load", label)) << label;
    EXPECT_FALSE(list.allows("plugin:app|version", label)) << label;
  }
}

TEST(AllowList, CommandsOutsideTheListAreRefusedEverywhere) {
  const AllowList list({default_capability()});
  // Permission goes by single command, not by plugin: process|exit is refused although
  // process|restart is allowed. The trailing space after sql|load and the empty name after sql|
  // show that the command text must match exactly.
  for (const char* cmd : {"plugin:process|exit", "plugin:os|type", "plugin:os|platform",
                          "plugin:clipboard-manager|clear", "plugin:clipboard-manager|write_text",
                          "plugin:dialog|confirm", "plugin:window|set_title", "plugin:window|set_size",
                          "plugin:window|set_focus", "plugin:window|show", "plugin:window|hide",
                          "plugin:window|maximize", "plugin:window|unmaximize", "plugin:window|center",
                          "plugin:webview|create_webview_window", "plugin:sql|load ", "plugin:sql|"}) {
    for (const char* label : {"main", "window-3"}) {
      EXPECT_FALSE(list.allows(cmd, label)) << cmd << " in " << label;
    }
  }
}

TEST(AllowList, PatternsWithForeignCharactersDoNotCompile) {
  // An empty pattern is refused here although label_matches itself accepts one against an empty
  // label.
  for (const char* bad : {"main window", "win/*", "", "a?b"}) {
    Capability cap;
    cap.windows = {bad};
    EXPECT_FALSE(AllowList({cap}).valid()) << bad;
  }
}

}  // namespace
}  // namespace shell
