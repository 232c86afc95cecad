/*
 * Compares the text that Command::format writes, character for character, with a table of expected
 * strings. Each case runs a byte string through one shared parser, and the resulting command is
 * printed into a log line that a capture reads back. Payload bytes appear as decimal lists, so the
 * comparison also shows which bytes the command holds. One further case formats a command that no
 * parser produced.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "osc/osc_test_support.h"
#include "osc/parser.h"
#include "support/log_capture.h"
#include "sys/log.h"

namespace {

using tvt::testing::parseOsc;

// The capture must exist before the line is written. The inner block ends the Line's lifetime
// before joined() reads, so text the line hands over on destruction is included too.
std::string formatted(const tvt::osc::Command& command) {
  tvt::testing::LogCapture capture;
  {
    tvt::log::Line line(tvt::log::Level::Warning, "parser");
    command.format(line);
  }
  return capture.joined();
}

TEST(OscCommandFormat, EveryShape) {
  struct Case {
    std::string_view bytes;
    // Passed on to end(). With nullopt, the OSC 21 case expects the same .st as the cases ended by
    // 0x1B.
    std::optional<uint8_t> terminator;
    std::string_view text;
  };
  // Payloads stay as received: "Zg==" prints as 90, 103, 61, 61, the four base64 characters and
  // not the decoded byte. Absent and empty differ: "5522;m" has a null payload, while "5522;m;"
  // has an empty one, printed as braces around two spaces. Lists show only their length or
  // capacity, so the three index and query pairs of "4;1;?;2;?;3;?" appear as .len = 3.
  const std::vector<Case> cases = {
      {"0;hi", 0x07, ".{ .change_window_title = { 104, 105 } }"},
      {"2;", 0x07, ".{ .change_window_title = {  } }"},
      {"1;\xff", 0x07, ".{ .change_window_icon = { 255 } }"},
      {"133;D;0", 0x07,
       ".{ .semantic_prompt = .{ .action = .end_command, .options_unvalidated = { 48 } } }"},
      {"133;A", 0x07,
       ".{ .semantic_prompt = .{ .action = .fresh_line_new_prompt, .options_unvalidated = {  } } "
       "}"},
      {"52;c;Zg==", 0x07,
       ".{ .clipboard_contents = .{ .kind = 99, .data = { 90, 103, 61, 61 } } }"},
      {"7;/", 0x07, ".{ .report_pwd = .{ .value = { 47 } } }"},
      {"22;x", 0x07, ".{ .mouse_shape = .{ .value = { 120 } } }"},
      {"4;1;?;2;?;3;?", 0x07,
       ".{ .color_operation = .{ .op = .osc_4, .requests = .{ .prealloc_segment = { ... }, "
       ".dynamic_segments = { ... }, .len = 3 }, .terminator = .bel } }"},
      {"119", 0x1B,
       ".{ .color_operation = .{ .op = .osc_119, .requests = .{ .prealloc_segment = { ... }, "
       ".dynamic_segments = { ... }, .len = 1 }, .terminator = .st } }"},
      {"21;1=?", std::nullopt,
       ".{ .kitty_color_protocol = .{ .list = .{ .items = { ... }, .capacity = 8 }, "
       ".terminator = .st } }"},
      {"777;notify;a;b", 0x07,
       ".{ .show_desktop_notification = .{ .title = { 97 }, .body = { 98 } } }"},
      {"8;;u", 0x07, ".{ .hyperlink_start = .{ .id = null, .uri = { 117 } } }"},
      {"8;id=i;u", 0x07, ".{ .hyperlink_start = .{ .id = { 105 }, .uri = { 117 } } }"},
      {"8;;", 0x07, ".{ .hyperlink_end = void }"},
      {"9;1;250", 0x07, ".{ .conemu_sleep = .{ .duration_ms = 250 } }"},
      {"9;2;m", 0x07, ".{ .conemu_show_message_box = { 109 } }"},
      {"9;3;", 0x07, ".{ .conemu_change_tab_title = .{ .reset = void } }"},
      {"9;3;t", 0x07, ".{ .conemu_change_tab_title = .{ .value = { 116 } } }"},
      {"9;4;1;5", 0x07, ".{ .conemu_progress_report = .{ .state = .set, .progress = 5 } }"},
      {"9;4;3", 0x07,
       ".{ .conemu_progress_report = .{ .state = .indeterminate, .progress = null } }"},
      {"9;5", 0x07, ".{ .conemu_wait_input = void }"},
      {"9;6;g", 0x07, ".{ .conemu_guimacro = { 103 } }"},
      {"9;7;r", 0x07, ".{ .conemu_run_process = { 114 } }"},
      {"9;8;e", 0x07, ".{ .conemu_output_environment_variable = { 101 } }"},
      {"9;10;2", 0x07, ".{ .conemu_xterm_emulation = .{ .keyboard = null, .output = false } }"},
      {"9;10", 0x07, ".{ .conemu_xterm_emulation = .{ .keyboard = true, .output = true } }"},
      {"9;11;c", 0x07, ".{ .conemu_comment = { 99 } }"},
      {"66;s=2:v=2:h=1;a", 0x07,
       ".{ .kitty_text_sizing = .{ .scale = 2, .width = 0, .numerator = 0, .denominator = 0, "
       ".valign = .center, .halign = .right, .text = { 97 } } }"},
      {"5522;m", 0x07,
       ".{ .kitty_clipboard_protocol = .{ .metadata = { 109 }, .payload = null, "
       ".terminator = .bel } }"},
      {"5522;m;", 0x1B,
       ".{ .kitty_clipboard_protocol = .{ .metadata = { 109 }, .payload = {  }, "
       ".terminator = .st } }"},
      {"3008;end=a;k", 0x07,
       ".{ .context_signal = .{ .action = .end, .id = { 97 }, .metadata = { 107 } } }"},
  };
  // Declared before the parser so that it is destroyed after it; the parser can still hand memory
  // back while it is being torn down.
  tvt::testing::BudgetAllocator counting;
  tvt::osc::Parser parser(counting.get());
  for (const Case& c : cases) {
    // parseOsc resets the parser first, which clears the previous command, so each command is
    // formatted before the next case starts.
    tvt::osc::Command* command = parseOsc(parser, c.bytes, c.terminator);
    // Fatal because the next line dereferences the pointer; a mere text mismatch lets the
    // remaining cases run.
    ASSERT_NE(command, nullptr) << c.bytes;
    EXPECT_EQ(formatted(*command), c.text) << c.bytes;
  }
}

// A default-constructed command carries the invalid tag, the same tag the parser's own command has
// after reset.
TEST(OscCommandFormat, InvalidCommandIsVoid) {
  EXPECT_EQ(formatted(tvt::osc::Command{}), ".{ .invalid = void }");
}

}  // namespace
