// Control characters in program output never become cells, whether they come
// as single bytes or UTF-8 encoded, in one write or split over two.
#include <vector>

#include "capi/capi_terminal_fixture.h"

namespace {

using ControlCharactersCapiTest = tvt::testing::CapiTerminalTest;

TEST_F(ControlCharactersCapiTest, AreDroppedFromTheText) {
  struct Case {
    const char* name;
    std::vector<std::string> writes;
    std::string text;
    uint16_t cursor_x;
  };
  const Case cases[] = {
      {"DEL and SUB", {"a\x7f" "b\x1a" "c"}, "abc", 3},
      {"UTF-8 encoded C1 controls", {"a\xc2\x80" "b\xc2\x85" "c\xc2\x9f" "d"}, "abcd", 4},
      {"a C1 control split over two writes", {"a\xc2", "\x85" "b"}, "ab", 2},
      {"next to a wide character", {"\xe4\xb8\x80\xc2\x9b" "x"}, "\xe4\xb8\x80x", 3},
      {"the first printable after them stays", {"\xc2\x9f\xc2\xa0" "e"}, "\xc2\xa0" "e", 2},
  };
  for (const Case& c : cases) {
    open(20, 3, 100);
    for (const std::string& bytes : c.writes) write(bytes);
    EXPECT_EQ(plainText(), c.text) << c.name;
    EXPECT_EQ(get<uint16_t>(TVT_TERMINAL_DATA_CURSOR_X), c.cursor_x) << c.name;
    EXPECT_EQ(get<uint16_t>(TVT_TERMINAL_DATA_CURSOR_Y), 0) << c.name;
  }
}

}  // namespace
