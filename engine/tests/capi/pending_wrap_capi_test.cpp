// A character printed in the last column leaves the cursor there with a wrap
// pending; a cursor movement in between means the next character is printed
// where the cursor went, not on a new row.
#include "capi/capi_terminal_fixture.h"

namespace {

using PendingWrapCapiTest = tvt::testing::CapiTerminalTest;

TEST_F(PendingWrapCapiTest, ACursorMovementCancelsThePendingWrap) {
  struct Case {
    const char* name;
    const char* movement;
    uint16_t column;  // where E lands on the first row
  };
  const Case cases[] = {
      {"back tab", "\x1b[Z", 24},
      {"two back tabs", "\x1b[2Z", 16},
      {"cursor left", "\x1b[5D", 24},
      {"column absolute", "\x1b[25G", 24},
  };
  for (const Case& c : cases) {
    open(30, 3, 100);
    write("\x1b[1;30HD");
    ASSERT_TRUE(get<bool>(TVT_TERMINAL_DATA_CURSOR_PENDING_WRAP)) << c.name;
    write(c.movement);
    EXPECT_FALSE(get<bool>(TVT_TERMINAL_DATA_CURSOR_PENDING_WRAP)) << c.name;
    write("E");
    EXPECT_EQ(get<uint16_t>(TVT_TERMINAL_DATA_CURSOR_Y), 0) << c.name;
    EXPECT_EQ(plainText(), std::string(c.column, ' ') + "E" + std::string(28 - c.column, ' ') + "D") << c.name;
  }
}

}  // namespace
