/*
 * Checks the exact text debug_string gives for three kinds of error: a bare name, or for
 * out_of_space the name with its required count, even when that is zero.
 */
#include "vt_error.h"

#include <gtest/gtest.h>

namespace {

TEST(VtErrorTest, DiagnosticForm) {
  struct Case {
    vt::VtError error;
    const char* expected;
  };
  const Case cases[] = {
      {vt::VtError::out_of_memory(), "OutOfMemory"},
      {vt::VtError::invalid_value(), "InvalidValue"},
      {vt::VtError::out_of_space(4096), "OutOfSpace { required: 4096 }"},
      {vt::VtError::out_of_space(0), "OutOfSpace { required: 0 }"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vt::debug_string(c.error), c.expected);
  }
}

}  // namespace
