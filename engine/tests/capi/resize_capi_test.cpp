// Resizing a terminal fed with real output: where the cursor ends up and
// what the next character overwrites.
#include "capi/capi_terminal_fixture.h"

namespace {

using ResizeCapiTest = tvt::testing::CapiTerminalTest;

TEST_F(ResizeCapiTest, NarrowingKeepsTheCursorAfterThePrompt) {
  open(20, 4, 100);
  write("abcdefghijklmnopq\r\n$ ");
  ASSERT_EQ(tvt_terminal_resize(term_, 18, 4, 8, 16), TVT_SUCCESS);
  EXPECT_EQ(get<uint16_t>(TVT_TERMINAL_DATA_CURSOR_X), 2);
  EXPECT_EQ(get<uint16_t>(TVT_TERMINAL_DATA_CURSOR_Y), 1);
  write("ls");
  EXPECT_EQ(plainText(), "abcdefghijklmnopq\n$ ls");
}

}  // namespace
