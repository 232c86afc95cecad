/*
 * Runs one table of UTF-8 strings through both full case mappings, covering letters that expand, a
 * titlecase digraph, a word-final sigma, empty input and a malformed byte that comes back as
 * U+FFFD.
 */
#include "text/unicode_case.h"

#include <gtest/gtest.h>

namespace {

struct CaseCase {
  std::string input;
  std::string upper;
  std::string lower;
};

TEST(UnicodeCase, MapsFullCaseIncludingExpansions) {
  const CaseCase cases[] = {
      {"warn", "WARN", "warn"},
      {"Straße", "STRASSE", "straße"},
      {"İstanbul", "İSTANBUL", "i\u0307stanbul"},
      {"ǅ", "Ǆ", "ǆ"},
      {"ΣΑΣ", "ΣΑΣ", "σας"},
      {"", "", ""},
      {"a\xff", "A\xEF\xBF\xBD", "a\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::to_upper_full(c.input), c.upper) << c.input;
    EXPECT_EQ(text::to_lower_full(c.input), c.lower) << c.input;
  }
}

}  // namespace
