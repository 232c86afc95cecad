// Mode setting and queries, mode save and restore, cursor style and
// protection, modifyOtherKeys, the kitty keyboard stack, window operations
// and the status display, fed as bytes.
#include "terminal/stream_fixture.h"

namespace tvt::testing {
namespace {

using ModesTest = StreamTest;

// Feeds control sequences to a terminal and checks the state they leave behind: mode bits, active
// screen, cursor, mouse flags and keyboard stack. The first table covers sequences that must
// change none of the modes or keyboard flags, and compares the exact log text, with each case on a
// fresh terminal. The later tests keep one terminal and build on the state of their earlier
// writes, so the order of those writes matters. Where a case could pass just because the state was
// already right, the test first puts the terminal in a different state.
TEST_F(ModesTest, DroppedFormsLogOneWarning) {
  struct Case {
    const char* bytes;
    const char* log;
  };
  // The expected text shows the sequence as parsed: intermediates, then parameters in braces, then
  // the final byte. Some messages give the intermediate as a number, where 61 is the ASCII code of
  // '='. The kitty values fail on range: 32 is one past the five flag bits, and 4 is no set mode.
  // The one case with an empty log holds title stack forms that are accepted without a warning.
  const Case cases[] = {
      {"\x1b[25h", "unimplemented mode: 25"},
      {"\x1b[>25h", "invalid set mode command: ESC [ > { 25 } h"},
      {"\x1b[>25l", "invalid set mode command: ESC [ > { 25 } l"},
      {"\x1b[4$p", "ignoring unimplemented CSI p with intermediates: $"},
      {"\x1b[!p", "ignoring unimplemented CSI p with intermediates: !"},
      {"\x1b[p", "ignoring unimplemented CSI p with intermediates: "},
      {"\x1b[?1;2$p", "invalid DECRQM command: ESC [ ?$ { 1, 2 } p"},
      {"\x1b[?9999s", "unimplemented save mode: 9999"},
      {"\x1b[?9999r", "unimplemented restore mode: 9999"},
      {"\x1b[=1s", "unknown CSI s with intermediate: ESC [ = { 1 } s"},
      {"\x1b[?1$s", "ignoring unimplemented CSI s with intermediates: ESC [ ?$ { 1 } s"},
      {"\x1b[>1r", "ignoring unimplemented CSI r with intermediates: ESC [ > { 1 } r"},
      {"\x1b[>2s", "invalid XTSHIFTESCAPE command: ESC [ > { 2 } s"},
      {"\x1b[7 q", "invalid cursor style value: 7"},
      {"\x1b[1;2 q", "invalid set cursor style command: ESC [   { 1, 2 } q"},
      {"\x1b[3\"q", "invalid set protected mode command: ESC [ \" { 3 } q"},
      {"\x1b[q", "ignoring unimplemented CSI q with intermediates: "},
      {"\x1b[=q", "ignoring unimplemented CSI q with intermediates: ="},
      {"\x1b[>3m", "invalid setModifyKeyFormat: ESC [ > { 3 } m"},
      {"\x1b[>4;2;1m", "invalid setModifyKeyFormat: ESC [ > { 4, 2, 1 } m"},
      {"\x1b[=1m", "unknown CSI m with intermediate: 61"},
      {"\x1b[>1$m", "ignoring unimplemented CSI m with intermediates: >$"},
      {"\x1b[=1n", "unknown CSI n with intermediate: 61"},
      {"\x1b[>1$n", "ignoring unimplemented CSI n with intermediates: >$"},
      {"\x1b[>32u", "invalid pushKittyKeyboard command: ESC [ > { 32 } u"},
      {"\x1b[=32u", "invalid setKittyKeyboard command: ESC [ = { 32 } u"},
      {"\x1b[=1;4u", "invalid setKittyKeyboard command: ESC [ = { 1, 4 } u"},
      {"\x1b[?$u", "ignoring unimplemented CSI u: ESC [ ?$ {  } u"},
      {"\x1b[>1t", "ignoring unimplemented CSI t with intermediates: ESC [ > { 1 } t"},
      {"\x1b[t", "ignoring CSI t with no parameters: ESC [  {  } t"},
      {"\x1b[14;1t", "ignoring CSI 14 t with extra parameters: ESC [  { 14, 1 } t"},
      {"\x1b[16;1t", "ignoring CSI 16 t with extra parameters: ESC [  { 16, 1 } t"},
      {"\x1b[18;1t", "ignoring CSI 18 t with extra parameters: ESC [  { 18, 1 } t"},
      {"\x1b[21;1t", "ignoring CSI 21 t with extra parameters: ESC [  { 21, 1 } t"},
      {"\x1b[22t", "ignoring CSI 22/23 t with extra parameters: ESC [  { 22 } t"},
      {"\x1b[23;1t", "ignoring CSI 22/23 t with extra parameters: ESC [  { 23, 1 } t"},
      {"\x1b[22;0t\x1b[23;2t\x1b[22;2;0t", ""},
      {"\x1b[8;24;80t", "ignoring CSI t with unimplemented parameter: ESC [  { 8, 24, 80 } t"},
      {"\x1b[1}", "unimplemented CSI callback: ESC [  { 1 } }"},
      {"\x1b[2$}", "unimplemented CSI callback: ESC [ $ { 2 } }"},
  };
  for (const Case& c : cases) {
    // A new terminal for each case keeps the accepted forms in the table from affecting later
    // ones. Replies are not cleared by this, so the check below covers all cases run so far.
    open(80, 24);
    // A copy taken before the write; the comparison afterwards catches a sequence that logs its
    // warning and still changes a mode.
    const ModePacked modes = terminal().modes;
    EXPECT_EQ(logOf(c.bytes), c.log) << c.bytes;
    EXPECT_TRUE(host_.replies.empty()) << c.bytes;
    EXPECT_EQ(terminal().modes, modes) << c.bytes;
    EXPECT_EQ(screen().kitty_keyboard.current(), 0) << c.bytes;
  }
}

// The joined text used in the table hides level and scope, so this test looks at the log piece
// itself. The ASSERT on the count guards the indexing after it.
TEST_F(ModesTest, NoParameterCsiTIsAnError) {
  LogCapture capture;
  write("\x1b[t");
  ASSERT_EQ(capture.pieces().size(), 1u);
  EXPECT_EQ(capture.pieces()[0].level, 0u);
  EXPECT_EQ(capture.pieces()[0].scope, "stream");
}

TEST_F(ModesTest, SetAndResetTakeEachParameterInTurn) {
  // The cursor starts visible, so it is hidden first; otherwise the set below would prove nothing.
  write("\x1b[?25l");
  // The unknown 9999 stands between two known modes: it costs one warning and does not stop 1049
  // after it from being applied.
  EXPECT_EQ(logOf("\x1b[?25;9999;1049h"), "unimplemented mode: 9999");
  EXPECT_TRUE(terminal().modes.get(mode::kCursorVisible));
  EXPECT_TRUE(terminal().modes.get(mode::kAltScreenSave));
  EXPECT_EQ(terminal().screens.activeKey(), ScreenKey::Alternate);
  // Without the question mark, 4 is the ANSI insert mode and not a private one.
  write("\x1b[?1049l\x1b[4h");
  EXPECT_EQ(terminal().screens.activeKey(), ScreenKey::Primary);
  EXPECT_TRUE(terminal().modes.get(mode::kInsert));
  // The two modes feed different flags: 1000 picks which mouse events are reported and 1006 the
  // format they are written in.
  write("\x1b[?1000;1006h");
  EXPECT_EQ(terminal().flags.mouseEvent(), MouseEvent::Normal);
  EXPECT_EQ(terminal().flags.mouseFormat(), MouseFormat::Sgr);
  write("\x1b[?1000l\x1b[4l");
  EXPECT_EQ(terminal().flags.mouseEvent(), MouseEvent::None);
  EXPECT_FALSE(terminal().modes.get(mode::kInsert));
}

TEST_F(ModesTest, RestoreRunsTheModesSideEffects) {
  // Mode 1049 is saved while off and then switched on, so the restore has to turn it off again.
  write("\x1b[?1049s\x1b[?1049h");
  EXPECT_EQ(terminal().screens.activeKey(), ScreenKey::Alternate);
  // Putting back the bit alone would leave the alternate screen active; the restore must also
  // switch screens.
  write("\x1b[?1049r");
  EXPECT_FALSE(terminal().modes.get(mode::kAltScreenSave));
  EXPECT_EQ(terminal().screens.activeKey(), ScreenKey::Primary);
  // Never saved: the default comes back.
  write("\x1b[?7l\x1b[?7r");
  EXPECT_TRUE(terminal().modes.get(mode::kWraparound));
  // Wraparound is saved while off and restored while on. The result must be off, which tells the
  // saved value from the default that the previous check got. Saving 7 and 25 together also shows
  // that one sequence can save several modes.
  write("\x1b[?7l\x1b[?7;25s\x1b[?7h\x1b[?7r");
  EXPECT_FALSE(terminal().modes.get(mode::kWraparound));
}

TEST_F(ModesTest, ShiftEscape) {
  write("\x1b[>1s");
  EXPECT_EQ(terminal().flags.mouseShiftCapture(), MouseShiftCapture::True);
  // An omitted parameter counts as 0. The flag was set just before, so this has to clear it.
  write("\x1b[>s");
  EXPECT_EQ(terminal().flags.mouseShiftCapture(), MouseShiftCapture::False);
}

TEST_F(ModesTest, CursorStyle) {
  struct Case {
    const char* bytes;
    CursorShape shape;
    bool blinking;
  };
  // Odd values blink and even ones are steady, with a pair for each shape: 1 and 2 block, 3 and 4
  // underline, 5 and 6 bar. Both 0 and an omitted value give the steady block.
  const Case cases[] = {
      {"\x1b[ q", CursorShape::Block, false},     {"\x1b[0 q", CursorShape::Block, false},
      {"\x1b[1 q", CursorShape::Block, true},     {"\x1b[2 q", CursorShape::Block, false},
      {"\x1b[3 q", CursorShape::Underline, true}, {"\x1b[4 q", CursorShape::Underline, false},
      {"\x1b[5 q", CursorShape::Bar, true},       {"\x1b[6 q", CursorShape::Bar, false},
  };
  for (const Case& c : cases) {
    // Starts each case from a blinking underline, so every case but "3 q" itself has to change the
    // shape, the blinking or both.
    write("\x1b[3 q");
    write(c.bytes);
    EXPECT_EQ(cursor().shape, c.shape) << c.bytes;
    // Blinking is kept as a terminal mode, while the shape is kept in the cursor.
    EXPECT_EQ(terminal().modes.get(mode::kCursorBlinking), c.blinking) << c.bytes;
  }
}

TEST_F(ModesTest, CharacterProtection) {
  write("\x1b[1\"q");
  EXPECT_TRUE(cursor().protected_);
  EXPECT_EQ(screen().protected_mode, ProtectedMode::Dec);
  write("\x1b[0\"q");
  EXPECT_FALSE(cursor().protected_);
  // Turning protection off clears the cursor's attribute only; the screen keeps the kind of
  // protection that was last selected.
  EXPECT_EQ(screen().protected_mode, ProtectedMode::Dec);
  write("\x1b[1\"q\x1b[\"q");
  EXPECT_FALSE(cursor().protected_);
}

TEST_F(ModesTest, ModifyOtherKeys) {
  struct Case {
    const char* bytes;
    bool state2;
  };
  // The two last cases are forms that the table of dropped sequences lists as invalid, so they
  // must leave the state on. The valid forms turn it off unless they ask for 4 with value 2; that
  // includes 1;2, which names another resource.
  const Case cases[] = {
      {"\x1b[>4;2m", true}, {"\x1b[>4m", false},   {"\x1b[>n", false},  {"\x1b[>m", false},
      {"\x1b[>4;1m", false}, {"\x1b[>1;2m", false}, {"\x1b[>3m", true}, {"\x1b[>4;2;1m", true},
  };
  for (const Case& c : cases) {
    write("\x1b[>4;2m");
    write(c.bytes);
    EXPECT_EQ(terminal().flags.modifyOtherKeys2(), c.state2) << c.bytes;
  }
}

TEST_F(ModesTest, KittyKeyboardStack) {
  // The stack is a ring of eight slots with the base in slot 0. Pushes 1 to 7 fill slots 1 to 7,
  // push 8 lands in slot 0 and push 9 in slot 1.
  for (int i = 1; i <= 9; ++i) write("\x1b[>" + std::to_string(i) + "u");
  EXPECT_EQ(replyTo("\x1b[?u"), "\x1b[?9u");
  // Eight entries: the eighth and ninth pushes overwrote the base entry and
  // the first push, so seven pops lead back to the second push and one more
  // to the emptied slot of the first.
  write("\x1b[<7u");
  EXPECT_EQ(screen().kitty_keyboard.current(), 2);
  write("\x1b[<u");
  EXPECT_EQ(screen().kitty_keyboard.current(), 0);
  // The push goes to slot 2. Nine pops are more than the ring holds and reset it to index 0; plain
  // wrapping would end at index 1, since 2 - 9 is 1 modulo 8.
  write("\x1b[>5u\x1b[<9u");
  EXPECT_EQ(screen().kitty_keyboard.current(), 0);
  EXPECT_EQ(screen().kitty_keyboard.index(), 0);
  write("\x1b[>u");
  EXPECT_EQ(screen().kitty_keyboard.index(), 1);
  // An explicit 0 pops nothing, while the omitted count above popped one entry.
  write("\x1b[<0u");
  EXPECT_EQ(screen().kitty_keyboard.index(), 1);

  // The second parameter picks how the flags combine: 1 or omitted replaces, 2 adds and 3 removes.
  // So 4 becomes 4 | 3 = 7, and 7 without bit 1 is 6. A third parameter is ignored.
  write("\x1b[=4u\x1b[=3;2u");
  EXPECT_EQ(screen().kitty_keyboard.current(), 7);
  write("\x1b[=1;3u");
  EXPECT_EQ(screen().kitty_keyboard.current(), 6);
  write("\x1b[=9;1;7u");
  EXPECT_EQ(screen().kitty_keyboard.current(), 9);
  write("\x1b[=u");
  EXPECT_EQ(screen().kitty_keyboard.current(), 0);
}

TEST_F(ModesTest, StatusLineSwallowsPrinting) {
  // While the status display is selected, "b" is neither drawn nor does it move the cursor, so "c"
  // lands right after "a".
  write("a\x1b[1$}b");
  EXPECT_EQ(terminal().status_display, 1u);
  write("\x1b[0$}c");
  EXPECT_EQ(rowText(0), "ac");
}

}  // namespace
}  // namespace tvt::testing
