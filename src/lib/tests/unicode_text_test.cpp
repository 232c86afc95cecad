/*
 * Checks the UTF-8 helpers against two tables, one for validity and lossy replacement, the other
 * for trimming Unicode white space.
 */
#include "lib/unicode_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UnicodeTextTest, Validity) {
  struct Case {
    std::string bytes;
    bool valid;
    std::string lossy;
  };
  // The number of U+FFFD in `lossy` shows how far each bad sequence was consumed: E2 82 begins a
  // valid three-byte sequence and is replaced once, while ED rejects A0 as its second byte, so all
  // three bytes are replaced singly. The literal "a\xff" "b" is split because a hexadecimal escape
  // would swallow the b.
  const Case cases[] = {
      {"", true, ""},
      {"plain", true, "plain"},
      {"\u00e9\u3000\U0001F600", true, "\u00e9\u3000\U0001F600"},
      {"a\xff" "b", false, "a\uFFFD" "b"},
      {"\xc3", false, "\uFFFD"},                    // truncated
      {"\xc0\xaf", false, "\uFFFD\uFFFD"},          // overlong
      {"\xed\xa0\x80", false, "\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xf4\x90\x80\x80", false, "\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xe2\x82" "x", false, "\uFFFD" "x"},        // maximal prefix replaced once
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lib::is_valid_utf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(lib::utf8_lossy(c.bytes), c.lossy) << c.bytes;
  }
}

TEST(UnicodeTextTest, TrimWhitespace) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {" \t\r\n\v\f a b \n", "a b"},
      {"\u00a0\u2003x\u3000\u2029", "x"},
      {"\u200bx", "\u200bx"},  // zero width space is not white space
      {"x", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(lib::trim_whitespace(c.text), c.trimmed) << c.text;
}

}  // namespace
