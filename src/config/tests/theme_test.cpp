/*
 * Checks the colour rules on single values, then on a whole theme, and the makeup of the default
 * palette. Stderr is captured around the calls because the log line is part of the result.
 */
#include "config/theme.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SanitizeColorTest, Table) {
  struct Case {
    std::string value;
    bool passes;
    std::string quoted;  // how a rejected value appears in the message
  };
  // Passing values lose surrounding white space, including the ideographic space U+3000, and any
  // number of '#' signs for the check only. Then 3 or 6 hex digits must remain: "#abcd" fails with
  // 4.
  const Case cases[] = {
      {"#abc", true, ""},
      {"#A1B2C3", true, ""},
      {"a1b2c3", true, ""},
      {"  #abcdef\t", true, ""},
      {"##abc", true, ""},
      {"\u3000#abc", true, ""},
      {"#abcde", false, "\"#abcde\""},
      {"#abg", false, "\"#abg\""},
      {"", false, "\"\""},
      {"#", false, "\"#\""},
      {"#ab c", false, "\"#ab c\""},
      {"red\"\n", false, "\"red\\\"\\n\""},
      {"#abcd", false, "\"#abcd\""},
  };
  for (const auto& c : cases) {
    // sanitize_color changes its argument, so it gets a copy and the original stays for
    // comparison.
    std::string value = c.value;
    ::testing::internal::CaptureStderr();
    config::sanitize_color("cursor", value, "#f5e0dc");
    const std::string log = ::testing::internal::GetCapturedStderr();
    if (c.passes) {
      EXPECT_EQ(value, c.value) << "unchanged, untrimmed";
      EXPECT_EQ(log, "") << c.value;
    } else {
      EXPECT_EQ(value, "#f5e0dc") << c.value;
      EXPECT_EQ(log, "[config] theme.cursor: " + c.quoted + " is not a hex color; using #f5e0dc\n");
    }
  }
}

TEST(ThemeTest, SanitizeNamesPaletteIndexAndUsesItsDefault) {
  config::Theme theme = config::Theme::defaults();
  // Index 3 must get the default of the same place. The valid foreground differs from its default
  // and must stay.
  theme.palette[3] = "nope";
  theme.foreground = "#fff";
  ::testing::internal::CaptureStderr();
  theme.sanitize();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[config] theme.palette[3]: \"nope\" is not a hex color; using #f9e2af\n");
  EXPECT_EQ(theme.palette[3], "#f9e2af");
  EXPECT_EQ(theme.foreground, "#fff");
}

TEST(ThemeTest, DefaultPaletteRepeatsBrightEntries) {
  const auto theme = config::Theme::defaults();
  // Entries 9 to 14 equal entries 1 to 6; only the ends of the two halves differ.
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(theme.palette[i + 8], theme.palette[i]);
  EXPECT_NE(theme.palette[8], theme.palette[0]);
  EXPECT_NE(theme.palette[15], theme.palette[7]);
}

}  // namespace
