/*
 * Tests the path from page input to the bytes a program reads: keys, pastes, mouse and wheel. The
 * pure conversions are checked with tables. The rest runs against a real engine, which write_vt
 * first puts into the needed terminal modes, and output that goes through a bounded queue is read
 * back with drain. Expected strings are the exact escape sequences.
 */
#include <gtest/gtest.h>

#include <string>

#include "tab/key_input.h"
#include "tab/paste_input.h"
#include "tab/pointer_input.h"
#include "tab/tests/real_engine.h"

namespace tab {
namespace {

using testing::real_engine;
using testing::write_vt;

Bytes b(std::string_view text) { return Bytes(text.begin(), text.end()); }
std::string s(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Takes what is queued now without waiting, one string per queued chunk, so the tests can also
// check how output was split. It stops at the first result that is not a value, whether empty or
// disconnected.
std::vector<std::string> drain(const Receiver<Bytes>& queue) {
  std::vector<std::string> out;
  for (auto got = queue.try_recv(); got.status == TryRecvStatus::Value; got = queue.try_recv()) out.push_back(s(*got.value));
  return out;
}

// Checks both ends of each run of keys, which shows a slip in the table: F1 is 121, so F25 must be
// 121 + 24 = 145. Unknown codes give 0, and so do names just past a run, like F26, or in the wrong
// case, like keya.
TEST(KeyFromCode, TableEdges) {
  struct Case {
    const char* code;
    std::int32_t key;
  };
  const Case cases[] = {
      {"Backquote", 1},   {"Digit0", 6},       {"Digit9", 15},       {"KeyA", 20},       {"KeyZ", 45},
      {"Slash", 50},      {"AltLeft", 51},     {"NonConvert", 67},   {"Delete", 68},     {"ArrowUp", 78},
      {"NumLock", 79},    {"Numpad0", 80},     {"NumpadSubtract", 107}, {"Escape", 120}, {"F1", 121},
      {"F25", 145},       {"Pause", 150},      {"BrowserBack", 151}, {"WakeUp", 172},    {"Copy", 173},
      {"Paste", 175},     {"Unidentified", 0}, {"NumpadSeparator", 0}, {"Lang1", 0},     {"F26", 0},
      {"keya", 0},        {"NumpadStar", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(key_from_code(c.code), c.key) << c.code;
}

// Shift is bit 1 and all six modifiers together make 63. Shift counts as consumed when there is
// text and it differs from the unshifted character: A against 97 does, 1 against 1 does not, an
// empty text does, and no text at all does not. Values that are not Unicode scalars, 0xD800 and
// 0x110000, become 0, and an unknown action is taken as a press.
TEST(KeyEventFields, ModifiersConsumedAndCodepoints) {
  struct Case {
    const char* what;
    wire::KeyEventWire event;
    std::uint16_t mods;
    std::uint16_t consumed;
    std::uint32_t unshifted;
    KeyAction action;
  };
  const Case cases[] = {
      {"plain a", {"KeyA", "press", "a", 97}, 0, 0, 97, KeyAction::Press},
      {"shifted A", {"KeyA", "press", "A", 97, true}, 1, 1, 97, KeyAction::Press},
      {"shift, same text", {"Digit1", "repeat", "1", '1', true}, 1, 0, '1', KeyAction::Repeat},
      {"shift, empty text", {"KeyA", "press", "", 97, true}, 1, 1, 97, KeyAction::Press},
      {"shift, no text", {"KeyA", "release", std::nullopt, 97, true}, 1, 0, 97, KeyAction::Release},
      {"surrogate", {"KeyA", "other", "a", 0xD800}, 0, 0, 0, KeyAction::Press},
      {"all mods", {"KeyA", "press", std::nullopt, 0x110000, true, true, true, true, true, true}, 63, 0, 0,
       KeyAction::Press},
  };
  for (const Case& c : cases) {
    const KeyEventFields f = key_event_fields(c.event);
    EXPECT_EQ(f.mods, c.mods) << c.what;
    EXPECT_EQ(f.consumed_mods, c.consumed) << c.what;
    EXPECT_EQ(f.unshifted_codepoint, c.unshifted) << c.what;
    EXPECT_EQ(f.action, c.action) << c.what;
  }
}

TEST(Paste, NewlinesAndEndMarkers) {
  struct Case {
    const char* pasted;
    bool bracketed;
    const char* sent;
  };
  // Both \r\n and a lone \n become a single \r. End markers are cut only in bracketed mode, where
  // one inside the text would end the paste early. Cutting has to repeat: ESC[20 + ESC[201~ + 1~z
  // first leaves ESC[201~z, then z. The last case needs three cuts and ends with an empty paste
  // between its markers.
  const Case cases[] = {
      {"a\r\nb\nc", false, "a\rb\rc"},
      {"a\rb", false, "a\rb"},
      {"x\x1b[201~y", false, "x\x1b[201~y"},
      {"x\x1b[201~y", true, "\x1b[200~xy\x1b[201~"},
      // A marker rebuilt from the pieces left after one is cut out.
      {"\x1b[20\x1b[201~1~z", true, "\x1b[200~z\x1b[201~"},
      {"\x1b[20\x1b[20\x1b[201~1~1~", true, "\x1b[200~\x1b[201~"},
  };
  for (const Case& c : cases) {
    auto engine = real_engine(10, 2);
    // Mode 2004 is how a program asks for bracketed paste.
    if (c.bracketed) write_vt(*engine, "\x1b[?2004h");
    EXPECT_EQ(s(paste_bytes(*engine, b(c.pasted))), c.sent) << c.pasted;
  }
}

// Only some presses change the held state: Four and Five leave it as it was, as the two cases with
// different starting values show, while button 5 maps to no button but still sets it. A move keeps
// the state and releasing the left button clears it.
TEST(Mouse, ButtonsAndHeldState) {
  struct Case {
    const char* action;
    std::uint8_t button;
    bool held_before;
    std::optional<MouseButton> expected_button;
    bool held_after;
  };
  const Case cases[] = {
      {"press", 0, false, MouseButton::Left, true},   {"press", 1, false, MouseButton::Middle, true},
      {"press", 2, false, MouseButton::Right, true},  {"press", 3, false, MouseButton::Four, false},
      {"press", 4, true, MouseButton::Five, true},    {"press", 5, false, std::nullopt, true},
      {"release", 0, true, MouseButton::Left, false}, {"move", 0, true, MouseButton::Left, true},
  };
  for (const Case& c : cases) {
    wire::MouseEventWire wire;
    wire.action = c.action;
    wire.button = c.button;
    const MouseInput input = mouse_input(wire);
    EXPECT_EQ(input.button, c.expected_button) << c.action << int{c.button};
    EXPECT_EQ(button_held_after(c.held_before, input), c.held_after) << c.action << int{c.button};
  }
}

TEST(Mouse, ReportsUseTheRealCellSize) {
  // Button-event tracking with SGR-pixel reports, as a program asks for it.
  auto engine = real_engine(80, 24);
  write_vt(*engine, "\x1b[?1002h\x1b[?1016h");
  engine->mouse_encoder_set_track_last_cell(true);
  auto [queue, out] = bounded<Bytes>(16);
  MouseEncoderSync sync;
  encode_mouse(*engine, sync, queue, {MouseAction::Press, MouseButton::Left, 0}, 3, 2, true, {9, 18});
  // The middle of cell (3, 2) in pixels: 31.5 × 45.
  EXPECT_EQ(drain(out), std::vector<std::string>{"\x1b[<0;32;45M"});
  // The middle of column 4 is 4.5 × 9 = 40.5 pixels, reported as 41. The button code is 32 for
  // motion plus 0 for left.
  encode_mouse(*engine, sync, queue, {MouseAction::Motion, MouseButton::Left, 0}, 4, 2, true, {9, 18});
  EXPECT_EQ(drain(out), std::vector<std::string>{"\x1b[<32;41;45M"});
}

TEST(Mouse, MotionWithinTheLastReportedCellIsSuppressedUntilTheModesChange) {
  auto engine = real_engine(80, 24);
  write_vt(*engine, "\x1b[?1002h\x1b[?1006h");
  engine->mouse_encoder_set_track_last_cell(true);
  auto [queue, out] = bounded<Bytes>(16);
  MouseEncoderSync sync;
  const MouseInput motion{MouseAction::Motion, MouseButton::Left, 0};
  encode_mouse(*engine, sync, queue, {MouseAction::Press, MouseButton::Left, 0}, 3, 2, true, {9, 18});
  // Same cell as the press, so nothing is queued and the drain below finds the press alone. Mode
  // 1006 reports cells counted from 1, which makes (3, 2) into 4;3.
  encode_mouse(*engine, sync, queue, motion, 3, 2, true, {9, 18});
  EXPECT_EQ(drain(out), std::vector<std::string>{"\x1b[<0;4;3M"});
  encode_mouse(*engine, sync, queue, motion, 4, 2, true, {9, 18});
  encode_mouse(*engine, sync, queue, motion, 4, 2, true, {9, 18});
  EXPECT_EQ(drain(out), std::vector<std::string>{"\x1b[<32;5;3M"});
  // The program switches to any-motion tracking: the next report is fresh.
  write_vt(*engine, "\x1b[?1003h");
  // The cell is the one last reported, so without the mode change this call would send nothing.
  // Engine and sync are the same objects as before, which is what lets the change be noticed.
  encode_mouse(*engine, sync, queue, motion, 4, 2, true, {9, 18});
  EXPECT_EQ(drain(out), std::vector<std::string>{"\x1b[<32;5;3M"});
}

// The wheel does one of three things, depending on the program's modes and screen: mouse reports,
// viewport scrolling or arrow keys. The result is true only in the case where the viewport itself
// moved.
TEST(Wheel, TrackingPrimaryAndAlternateScreens) {
  auto [queue, out] = bounded<Bytes>(128);
  MouseEncoderSync sync;
  {
    auto engine = real_engine(10, 3);
    write_vt(*engine, "\x1b[?1000h\x1b[?1006h");
    EXPECT_FALSE(handle_wheel(*engine, sync, queue, false, -120, 1, 1, {}));
    const auto reports = drain(out);
    // A turn of 120 lines is cut to 50 reports, each its own chunk, and the queue of 128 has room
    // for them. Button 64 is wheel up.
    EXPECT_EQ(reports.size(), 50u);
    EXPECT_EQ(reports.front(), "\x1b[<64;2;2M");
  }
  {
    auto engine = real_engine(10, 3);
    // Fills enough scrollback for the viewport to move up 120 lines without reaching the top.
    for (int i = 0; i < 200; ++i) write_vt(*engine, "line\r\n");
    EXPECT_TRUE(handle_wheel(*engine, sync, queue, false, -120, 0, 0, {}));
    // At the bottom the offset is total - 3 for a screen of 3 rows. The limit of 50 seen with
    // reports does not apply here: all 120 lines are scrolled.
    EXPECT_EQ(engine->scrollbar().value().offset, engine->scrollbar().value().total - 3 - 120);
    EXPECT_TRUE(drain(out).empty());
  }
  {
    auto engine = real_engine(10, 3);
    write_vt(*engine, "\x1b[?1049h");
    EXPECT_FALSE(handle_wheel(*engine, sync, queue, false, 2, 0, 0, {}));
    // On the alternate screen two lines down become two cursor-down keys, sent together as one
    // chunk.
    EXPECT_EQ(drain(out), std::vector<std::string>{"\x1b[B\x1b[B"});
    EXPECT_FALSE(handle_wheel(*engine, sync, queue, false, 0, 0, 0, {}));
    EXPECT_TRUE(drain(out).empty());
  }
}

TEST(KeyEncode, ThroughTheEncoder) {
  auto engine = real_engine(10, 2);
  auto enter = encode_key(*engine, {"Enter", "press", std::nullopt, 0});
  ASSERT_TRUE(enter.ok());
  EXPECT_EQ(s(enter.value()), "\r");
  // Without a keyboard mode that reports releases, a release succeeds with no bytes, so callers
  // must accept an empty result as normal.
  auto release = encode_key(*engine, {"KeyA", "release", "a", 97});
  ASSERT_TRUE(release.ok());
  EXPECT_TRUE(release.value().empty());
}

}  // namespace
}  // namespace tab
