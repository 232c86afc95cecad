/*
 * Checks the UTF-8 validator against a table of whole strings, covering one- to four-byte
 * sequences and the main ways a sequence can be ill-formed.
 */
#include "vt_utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(VtUtf8Test, WellFormedAndIllFormed) {
  struct Case {
    std::string_view bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80", true},
      {"\xf4\x8f\xbf\xbf", true},   // U+10FFFF
      {"\x80", false},              // stray continuation
      {"\xc0\xaf", false},          // overlong
      {"\xe0\x80\xaf", false},      // overlong
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xe4\xb8", false},          // cut short
      {"\xff", false},
  };
  // PrintToString escapes unprintable bytes, so a failure names its case, and EXPECT lets the
  // remaining cases run.
  for (const Case& c : cases) EXPECT_EQ(vt::is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

}  // namespace
