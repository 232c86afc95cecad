/*
 * Turns key events into the bytes a program would read. Each test fills an event through its
 * setters, has the encoder write it into a vector and compares the bytes. Options that follow
 * terminal modes reach the encoder through set_options_from_terminal, so the tests set a mode
 * before that call. An event keeps its fields from one encode to the next, which lets a test
 * change a single field and compare the two outputs.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "terminal/terminal_handle.h"
#include "terminal/modes.h"
#include "vt_key_encoder.h"
#include "vt_key_event.h"
#include "vt_terminal.h"

namespace {

using vt::KeyAction;
using vt::VtKeyEncoder;
using vt::VtKeyEvent;

// Takes the result by value so that its content can be moved out instead of copied.
template <class T>
T made(vt::VtResult<T> result) {
  EXPECT_TRUE(result.ok());
  return std::move(result).value();
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The terminal's own state, for the modes a program would set.
tvt::Terminal& internal(vt::VtTerminal& terminal) { return tvt::TerminalHandle::from(terminal.handle())->terminal(); }

TEST(VtKeyTest, FortyBytesOfTextIntoCapacitySixteenGrowOnce) {
  VtKeyEncoder encoder = made(VtKeyEncoder::create());
  VtKeyEvent event = made(VtKeyEvent::create());
  const std::string text = "composed text from an input method: 40 b";
  ASSERT_EQ(text.size(), 40u);
  event.set_utf8(text);
  std::vector<std::uint8_t> out;
  // Room for 16 bytes cannot hold the 40 of the text, so the encode succeeds only if the buffer is
  // grown.
  out.reserve(16);
  ASSERT_TRUE(encoder.encode(event, out).ok());
  EXPECT_EQ(out.size(), 40u);
  EXPECT_EQ(text_of(out), text);
}

TEST(VtKeyTest, TheEventKeepsItsOwnCopyOfTheText) {
  VtKeyEncoder encoder = made(VtKeyEncoder::create());
  VtKeyEvent event = made(VtKeyEvent::create());
  {
    std::string text = "hi";
    event.set_utf8(text);
    // Overwriting the string, which then goes out of scope, would show in the output if the event
    // had kept only a pointer to it.
    text = "xx";
  }
  VtKeyEvent moved = std::move(event);
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(encoder.encode(moved, out).ok());
  EXPECT_EQ(text_of(out), "hi");

  // With the text removed and no key ever set, the event has nothing left to send.
  moved.set_utf8(std::nullopt);
  out.clear();
  ASSERT_TRUE(encoder.encode(moved, out).ok());
  EXPECT_TRUE(out.empty());
}

TEST(VtKeyTest, EventFieldsReachTheEncoder) {
  VtKeyEncoder encoder = made(VtKeyEncoder::create());
  VtKeyEvent event = made(VtKeyEvent::create());
  struct Case {
    const char* name;
    TvtKey key;
    TvtMods mods;
    const char* text;
    KeyAction action;
    const char* expected;
  };
  // The 5 in "\x1b[1;5A" is one plus 4 for ctrl. Ctrl with c gives the control byte 0x63 & 0x1f =
  // 3.
  const Case cases[] = {
      {"arrow", TVT_KEY_ARROW_UP, 0, nullptr, KeyAction::Press, "\x1b[A"},
      {"ctrl arrow", TVT_KEY_ARROW_UP, TVT_MODS_CTRL, nullptr, KeyAction::Press, "\x1b[1;5A"},
      {"ctrl c", TVT_KEY_C, TVT_MODS_CTRL, "c", KeyAction::Press, "\x03"},
      {"release", TVT_KEY_ARROW_UP, 0, nullptr, KeyAction::Release, ""},
      {"repeat", TVT_KEY_ENTER, 0, "\r", KeyAction::Repeat, "\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The event is shared by all cases, so every field a case uses is set each time; a Release
    // left over from one case would silence the next.
    event.set_key(c.key);
    event.set_mods(c.mods);
    event.set_action(c.action);
    // A null pointer has to become nullopt here, since a string_view must not be built from null.
    event.set_utf8(c.text ? std::optional<std::string_view>(c.text) : std::nullopt);
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(encoder.encode(event, out).ok());
    EXPECT_EQ(text_of(out), c.expected);
  }
}

// Shift stays in the report only while the code point is the key's own
// unshifted one.
TEST(VtKeyTest, TheUnshiftedCodePointIsHandedOver) {
  VtKeyEncoder encoder = made(VtKeyEncoder::create());
  VtKeyEvent event = made(VtKeyEvent::create());
  event.set_key(TVT_KEY_A);
  event.set_mods(TVT_MODS_CTRL | TVT_MODS_SHIFT);
  event.set_utf8("A");
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(encoder.encode(event, out).ok());
  // 97 is 'a'. The second number is one plus the modifiers, with shift 1 and ctrl 4, so 5 is ctrl
  // alone and the 6 below is ctrl with shift.
  EXPECT_EQ(text_of(out), "\x1b[97;5u");
  event.set_unshifted_codepoint('a');
  out.clear();
  ASSERT_TRUE(encoder.encode(event, out).ok());
  EXPECT_EQ(text_of(out), "\x1b[97;6u");
}

// Alt used up by the layout to make the text is not an alt prefix.
TEST(VtKeyTest, ConsumedModsAreHandedOver) {
  vt::VtTerminal terminal = made(vt::VtTerminal::create({80, 24, 0}));
  ASSERT_TRUE(internal(terminal).setMode(1036, true));  // alt sends an escape prefix
  VtKeyEncoder encoder = made(VtKeyEncoder::create());
  encoder.set_options_from_terminal(terminal);
  VtKeyEvent event = made(VtKeyEvent::create());
  event.set_key(TVT_KEY_A);
  event.set_mods(TVT_MODS_ALT);
  event.set_utf8("a");
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(encoder.encode(event, out).ok());
  // The literal is split because a hex escape takes in every hex digit that follows, and 'a' is
  // one.
  EXPECT_EQ(text_of(out), "\x1b" "a");
  event.set_consumed_mods(TVT_MODS_ALT);
  out.clear();
  ASSERT_TRUE(encoder.encode(event, out).ok());
  EXPECT_EQ(text_of(out), "a");
}

TEST(VtKeyTest, OptionsComeFromTheTerminal) {
  vt::VtTerminal terminal = made(vt::VtTerminal::create({80, 24, 0}));
  VtKeyEncoder encoder = made(VtKeyEncoder::create());
  VtKeyEvent event = made(VtKeyEvent::create());
  event.set_key(TVT_KEY_ARROW_UP);
  ASSERT_TRUE(internal(terminal).setMode(1, true));  // cursor key application
  encoder.set_options_from_terminal(terminal);
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(encoder.encode(event, out).ok());
  // In application mode the arrow is sent as "\x1bOA" in place of the "\x1b[A" of the default
  // encoder.
  EXPECT_EQ(text_of(out), "\x1bOA");
}

}  // namespace
