/*
 * Passes the same texts to debug_quote and escape_controls. Both escape control bytes and
 * backslashes, while the first also adds quotes and escapes those inside.
 */
#include "lib/debug_quote.h"

#include <gtest/gtest.h>

namespace lib {
namespace {

struct EscapeCase {
  std::string_view text;
  std::string quoted;
  std::string escaped;
};

TEST(DebugQuoteTest, ControlBytesAndBackslashesAreEscapedQuotesOnlyInsideQuotes) {
  using namespace std::string_literals;
  // A backslash is doubled so that a typed backslash and n cannot pass for an escaped newline. The
  // text with the zero byte gives its length, 8, because a view made from the bare literal would
  // end after "nul".
  const EscapeCase cases[] = {
      {"example.com", "\"example.com\"", "example.com"},
      {"evil\n[ssh] forged line", "\"evil\\n[ssh] forged line\"", "evil\\n[ssh] forged line"},
      {"\x1b[2Jwiped", "\"\\u{1b}[2Jwiped\"", "\\u{1b}[2Jwiped"},
      {"a\\nb", "\"a\\\\nb\"", "a\\\\nb"},
      {"say \"hi\"\r\t", "\"say \\\"hi\\\"\\r\\t\"", "say \"hi\"\\r\\t"},
      {std::string_view("nul\0del\x7f", 8), "\"nul\\0del\\u{7f}\"", "nul\\0del\\u{7f}"},
      {"ünïcode", "\"ünïcode\"", "ünïcode"},
  };
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(debug_quote(c.text), c.quoted) << c.quoted;
    EXPECT_EQ(escape_controls(c.text), c.escaped) << c.quoted;
  }
}

}  // namespace
}  // namespace lib
