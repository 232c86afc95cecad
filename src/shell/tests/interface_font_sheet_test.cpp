/*
 * Feeds a table of stylesheet texts to font_sans_in and compares the trimmed --font-sans value it
 * returns, or nullopt.
 */
#include "shell/interface_font_sheet.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(InterfaceFontSheet, FindsTheStackWhereTheStylesheetDeclaresIt) {
  // A quoted semicolon or brace, or an escaped semicolon, belongs to the value, and the first real
  // declaration wins over a later one.
  const struct {
    const char* css;
    std::optional<std::string_view> stack;
  } cases[] = {
      {":root{--bg:#000;--font-sans:system-ui,\"A;B}\",sans-serif;--x:1}", "system-ui,\"A;B}\",sans-serif"},
      {":root {\n  --font-sans: Arial, 'x' ;\n}", "Arial, 'x'"},
      {":root{--font-sans:Arial}", "Arial"},
      {":root{--font-sans:A\\;B,\"C\\\";\";--x:1}", "A\\;B,\"C\\\";\""},
      {".f{font-family:var(--font-sans)}:root{x--font-sans:Roboto;--font-sans:Arial;--font-sans:Other}", "Arial"},
      {".f{font-family:var(--font-sans)}", std::nullopt},
      {":root{--font-sans: ;}", std::nullopt},
      {":root{--font-sans:\"unended", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(font_sans_in(c.css), c.stack) << c.css;
}

}  // namespace
}  // namespace shell
