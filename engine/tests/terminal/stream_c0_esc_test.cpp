// C0 controls and escape sequences fed as bytes: what they do to the screen,
// the cursor and the character sets, and the warnings of the forms that are
// not served.
#include "terminal/stream_fixture.h"

namespace tvt::testing {
namespace {

using C0EscTest = StreamTest;

TEST_F(C0EscTest, CharsetDesignationAndShifts) {
  struct Case {
    const char* bytes;
    const char* row;
  };
  // DEC special graphics turns q into a horizontal line, so a q left in the result shows that
  // ASCII was in force. The single shifts cover one character, hence the plain second q, while the
  // locking shift LS2 holds for both.
  const Case cases[] = {
      {"\x1b(0q", "\u2500"},                   // G0 DEC special graphics
      {"\x1b)0\x0eq\x0fq", "\u2500q"},         // SO invokes G1, SI returns to G0
      {"\x1b(0\x1b(Bq", "q"},                  // ASCII again
      {"\x1b(A#", "\u00a3"},                   // British pound
      {"\x1b*0\x1bNqq", "\u2500q"},            // SS2 shifts one character
      {"\x1b+0\x1bOqq", "\u2500q"},            // SS3
      {"\x1b*0\x1bnqq\x1b(B", "\u2500\u2500"},  // LS2 locks G2 into GL
      {"\x1b+0\x1boq", "\u2500"},              // LS3
  };
  for (const Case& c : cases) {
    // Designations and locking shifts outlive the text they were used for, so every case starts on
    // a new terminal.
    open(80, 24);
    write(c.bytes);
    EXPECT_EQ(rowText(0), c.row) << c.bytes;
  }
}

TEST_F(C0EscTest, LockingShiftsRightOnlyMoveGr) {
  struct Case {
    const char* bytes;
    CharsetSlot gr;
  };
  for (Case c : {Case{"\x1b~", CharsetSlot::G1}, Case{"\x1b}", CharsetSlot::G2}, Case{"\x1b|", CharsetSlot::G3}}) {
    // GR is set back to G0 so that each sequence has to move it; without this a shift that did
    // nothing could pass on a value already there.
    screen().charset.gr = CharsetSlot::G0;
    write(c.bytes);
    EXPECT_EQ(screen().charset.gr, c.gr) << c.bytes;
    EXPECT_EQ(screen().charset.gl, CharsetSlot::G0);
  }
}

TEST_F(C0EscTest, UnservedFormsAreLoggedAndIgnored) {
  struct Case {
    const char* bytes;
    const char* log;
  };
  const Case cases[] = {
      {"\x1b-A", "invalid charset intermediate: { 45 }"},
      {"\x1b()0", "invalid charset intermediate: { 40, 41 }"},
      {"\x1b#9", "unimplemented ESC action: ESC # 9"},
      {"\x1b(7", "invalid command: ESC ( 7"},
      {"\x1b(8", "unimplemented ESC action: ESC ( 8"},
      {"\x1b(=", "unimplemented setMode: ESC ( ="},
      {"\x1b(D", "invalid index command: ESC ( D"},
      {"\x1b(E", "invalid next line command: ESC ( E"},
      {"\x1b(H", "invalid tab set command: ESC ( H"},
      {"\x1b(M", "invalid reverse index command: ESC ( M"},
      {"\x1b(N", "invalid single shift 2 command: ESC ( N"},
      {"\x1b(V", "unimplemented ESC callback: ESC ( V"},
      {"\x1b(c", "invalid full reset command: ESC ( c"},
      {"\x1b(~", "invalid locking shift 1 right command: ESC ( ~"},
      {"\x1b(\\", ""},
      {"\x03", "invalid C0 character, ignoring: 0x3"},
      {"\x06", "invalid C0 character, ignoring: 0x6"},
      {"\x00\x01\x02", ""},
  };
  for (const Case& c : cases) {
    // The case that begins with NUL would have a strlen of zero, so its length of three is given
    // by hand.
    const std::string bytes = std::string(c.bytes, c.bytes[0] == 0 ? 3 : std::strlen(c.bytes));
    EXPECT_EQ(logOf(bytes), c.log) << bytes;
    EXPECT_EQ(screenText(), "") << bytes;
    EXPECT_EQ(cursor().x, 0) << bytes;
  }
}

TEST_F(C0EscTest, C1ControlsActAsTheirEscapeForms) {
  write("ab");
  // A C1 byte acts as ESC plus that byte less 0x40: 0x84 becomes D, the index, which moves down a
  // row and keeps column 2.
  EXPECT_EQ(logOf("\x1b\x84"), "executing C1 0x84 as ESC D");
  EXPECT_EQ(cursor().y, 1);
  EXPECT_EQ(cursor().x, 2);
  // 0x8e becomes N, single shift 2, so G2 has to be given the line drawing set first for q to show
  // the change.
  write("\x1b*0\x1b\x8eq");
  EXPECT_EQ(rowText(1), "  \u2500");
  EXPECT_EQ(logOf("\x1b\x9c"), "");  // ST ends nothing here
  // The expected text is two messages run together: the note on the C1 byte, then the warning that
  // ESC @ is not implemented.
  EXPECT_EQ(logOf("\x1b\x80"), "executing C1 0x80 as ESC @unimplemented ESC action: ESC  @");
}

TEST_F(C0EscTest, AlignmentTestFillsTheScreenIgnoringProtection) {
  open(5, 3);
  // Sets up what the alignment test has to undo or ignore: red underlined text in protected cells,
  // a scrolling region on rows 2 and 3, origin mode, and a cursor away from the corner.
  write("\x1b[31;4m\x1b[1\"qab\x1b[2;3r\x1b[?6h\x1b[2;2H");
  write("\x1b#8");
  EXPECT_EQ(screenText(), "EEEEE\nEEEEE\nEEEEE");
  EXPECT_EQ(cursor().x, 0);
  EXPECT_EQ(cursor().y, 0);
  EXPECT_FALSE(terminal().modes.get(mode::kOrigin));
  EXPECT_EQ(terminal().scrolling_region.top, 0);
  EXPECT_EQ(terminal().scrolling_region.bottom, 2);
  EXPECT_FALSE(cell(0, 0).isProtected());
  // The colours stay, the underline goes.
  Style want;
  want.fg_color = StyleColor::index(1);
  EXPECT_EQ(styleAt(4, 2), want);
  EXPECT_EQ(cursor().style, want);
}

TEST_F(C0EscTest, SaveAndRestoreCursor) {
  // The state is changed between save and restore, so the position, charset and bold seen
  // afterwards can only come from the saved copy. The literals are split before 7 and 8 because a
  // hex escape would otherwise swallow the digit.
  write("\x1b[5;7H\x1b(0\x1b[1m\x1b" "7\x1b[H\x1b(B\x1b[m\x1b" "8");
  EXPECT_EQ(cursor().x, 6);
  EXPECT_EQ(cursor().y, 4);
  EXPECT_EQ(screen().charset.slot(CharsetSlot::G0), Charset::DecSpecial);
  EXPECT_TRUE(cursor().style.has(style_flag::kBold));

  open(80, 24);
  // Nothing has been saved on this new terminal, so the restore goes to the home position and puts
  // the default charset back, dropping the line drawing set.
  write("\x1b[5;7H\x1b(0\x1b" "8");
  EXPECT_EQ(cursor().x, 0);
  EXPECT_EQ(cursor().y, 0);
  EXPECT_EQ(screen().charset.slot(CharsetSlot::G0), Charset::Utf8);
}

TEST_F(C0EscTest, SpaProtectsTextAfterEpaAgainstErase) {
  // Only "cd" is written between the start and end of protection. The cursor is past the text by
  // then, so the erase to the left covers all six letters and spares those two.
  write("ab\x1bVcd\x1bWef\x1b[1K");
  EXPECT_EQ(rowText(0), "  cd");
  EXPECT_EQ(screen().protected_mode, ProtectedMode::Iso);
  // ISO protection still holds after its end sequence, so even a plain erase of the display
  // respects it.
  write("\x1b[2J");
  EXPECT_EQ(rowText(0), "  cd");
}

TEST_F(C0EscTest, LineFeedReturnsTheCarriageUnderNewLineMode) {
  write("ab\n");
  EXPECT_EQ(cursor().x, 2);
  // The text continues at column 2 of the second row; with the mode set, the same line feed now
  // also returns to column 0.
  write("\x1b[20hcd\n");
  EXPECT_EQ(cursor().x, 0);
  EXPECT_EQ(cursor().y, 2);
  write("\x0b\x0c");
  EXPECT_EQ(cursor().y, 4);
}

TEST_F(C0EscTest, MotionControlsAndEscapes) {
  struct Case {
    const char* bytes;
    uint16_t x, y;
  };
  // In the last case a stop is set at column 9 and the cursor returns to the start: the first tab
  // reaches the default stop at 8, the second the new one at 9. Literals are split before D and E,
  // which are hex digits.
  const Case cases[] = {
      {"abc\b", 2, 0},
      {"a\t", 8, 0},
      {"abc\r", 0, 0},
      {"ab\x1b" "D", 2, 1},
      {"ab\x1b" "E", 0, 1},
      {"\n\nab\x1bM", 2, 1},
      {"\x1b[10G\x1bH\r\t\t", 9, 0},
  };
  for (const Case& c : cases) {
    open(80, 24);
    write(c.bytes);
    EXPECT_EQ(cursor().x, c.x) << c.bytes;
    EXPECT_EQ(cursor().y, c.y) << c.bytes;
  }
}

TEST_F(C0EscTest, ReverseIndexOnTheTopRowScrollsDown) {
  open(10, 3);
  // On the top row there is nowhere to move up to, so the content shifts down instead. Three rows
  // leave room for both lines.
  write("one\r\ntwo\x1b[H\x1bM");
  EXPECT_EQ(screenText(), "\none\ntwo");
}

TEST_F(C0EscTest, KeypadModesFullResetAndDecid) {
  write("\x1b=");
  EXPECT_TRUE(terminal().modes.get(66));
  write("\x1b>");
  EXPECT_FALSE(terminal().modes.get(66));
  EXPECT_EQ(replyTo("\x1bZ"), "\x1b[?62;22c");
  // The cursor is hidden before the reset so that its being visible afterwards shows that modes
  // are restored along with the text being cleared.
  write("text\x1b[?25l\x1b" "c");
  EXPECT_EQ(screenText(), "");
  EXPECT_TRUE(terminal().modes.get(mode::kCursorVisible));
}

TEST_F(C0EscTest, BellReachesTheHost) {
  // A lambda can become a plain function pointer only if it captures nothing, so the counter has
  // static storage.
  static int bells = 0;
  set(TVT_TERMINAL_OPT_BELL, reinterpret_cast<const void*>(+[](TvtTerminal*, void*) { ++bells; }));
  write("\x07" "a" "\x07");
  EXPECT_EQ(bells, 2);
  EXPECT_EQ(rowText(0), "a");
}

}  // namespace
}  // namespace tvt::testing
