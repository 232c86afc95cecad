/*
 * Checks the display and debug text of AppError values, the capture of errno, and both states of
 * Result. The texts are compared exactly, so a change of wording or escaping in the library has to
 * be matched here.
 */
#include "lib/app_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "lib/result.h"

namespace {

using lib::AppError;

// One table row: an error, the text expected from to_string and the text expected from
// debug_string.
struct Case {
  AppError error;
  std::string display;
  std::string debug;
};

TEST(AppErrorTest, DisplayAndDiagnosticForms) {
  // ENOENT is 2 on Linux, the code seen in the debug text; the message is the system's own.
  const std::error_code not_found(ENOENT, std::system_category());
  // The rows include the edge cases: an empty Io context drops its part of the display text but
  // stays as "" in the debug text, Other has no prefix, and quotes, line ends and control bytes
  // are escaped in the debug form alone.
  const Case cases[] = {
      {AppError::UnknownTab{12}, "tab 12 not found", "UnknownTab(12)"},
      {AppError::WindowUnavailable{"window-3"}, "window window-3 is not available", "WindowUnavailable(\"window-3\")"},
      {AppError::Io{not_found, ""}, "io error: No such file or directory",
       "Io(Os { code: 2, message: \"No such file or directory\", context: \"\" })"},
      {AppError::Io{not_found, "read /tmp/x"}, "io error: read /tmp/x: No such file or directory",
       "Io(Os { code: 2, message: \"No such file or directory\", context: \"read /tmp/x\" })"},
      {AppError::Pty{"openpty failed"}, "pty error: openpty failed", "Pty(\"openpty failed\")"},
      {AppError::Engine{vt::VtError::out_of_space(4096)}, "engine error: OutOfSpace { required: 4096 }",
       "Engine(OutOfSpace { required: 4096 })"},
      {AppError::Engine{vt::VtError::out_of_memory()}, "engine error: OutOfMemory", "Engine(OutOfMemory)"},
      {AppError::Engine{vt::VtError::invalid_value()}, "engine error: InvalidValue", "Engine(InvalidValue)"},
      {AppError::Config{"bad"}, "config error: bad", "Config(\"bad\")"},
      {AppError::Crypto{"wrong key"}, "crypto error: wrong key", "Crypto(\"wrong key\")"},
      {AppError::Ssh{"refused"}, "ssh error: refused", "Ssh(\"refused\")"},
      {AppError::Other{""}, "", "Other(\"\")"},
      {AppError::Other{"say \"hi\"\n\\"}, "say \"hi\"\n\\", "Other(\"say \\\"hi\\\"\\n\\\\\")"},
      {AppError::Other{std::string("\x1b[0m")}, "\x1b[0m", "Other(\"\\u{1b}[0m\")"},
  };
  for (const auto& c : cases) {
    // EXPECT lets the loop go on, so one run reports every row that differs.
    EXPECT_EQ(lib::to_string(c.error), c.display);
    EXPECT_EQ(lib::debug_string(c.error), c.debug);
  }
}

TEST(AppErrorTest, LastOsErrorTakesErrno) {
  // Set right before the call, so that no other library call can change it in between.
  errno = EACCES;
  const AppError error = AppError::last_os_error("open /x");
  // ASSERT ends the test on another kind of error, before the next line dereferences the pointer.
  ASSERT_TRUE(error.is<AppError::Io>());
  EXPECT_EQ(error.get_if<AppError::Io>()->code.value(), EACCES);
  EXPECT_EQ(lib::to_string(error), "io error: open /x: Permission denied");
}

// A small fallible function whose two returns both convert implicitly: 8 gives the value 4, 3
// gives the error "odd 3".
lib::Result<int> half(int n) {
  if (n % 2 != 0) return AppError::Other{"odd " + std::to_string(n)};
  return n / 2;
}

TEST(ResultTest, HoldsValueOrError) {
  const auto even = half(8);
  ASSERT_TRUE(even.ok());
  EXPECT_EQ(even.value(), 4);
  const auto odd = half(3);
  ASSERT_FALSE(odd.ok());
  EXPECT_EQ(lib::to_string(odd.error()), "odd 3");

  // The void form: default construction means success, and a bare payload converts to a failure.
  const lib::Result<void> done;
  EXPECT_TRUE(done.ok());
  const lib::Result<void> failed = AppError::UnknownTab{1};
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().is<AppError::UnknownTab>());
}

}  // namespace
