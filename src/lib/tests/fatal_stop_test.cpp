#include <gtest/gtest.h>

#include "lib/fatal.h"

namespace {

TEST(FatalStopDeathTest, NamesTheFailedStepAndShowsTheStack) {
  // The backtrace lists the frames by binary and address after the text.
  EXPECT_DEATH(lib::fatal("resolve db url", "Other(\"no home\")"),
               "^resolve db url: Other\\(\"no home\"\\)\n.*0x[0-9a-f]+");
}

}  // namespace
