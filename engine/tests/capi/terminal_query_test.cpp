// tvt_terminal_get, get_multi, viewport scrolling and mode bits on a
// terminal fed with real sequences.
#include <array>
#include <cstring>

#include "capi/capi_terminal_fixture.h"

// Found by argument lookup, so it lives beside the C record.
static bool operator==(TvtColorRgb a, TvtColorRgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

namespace {

using TerminalQueryTest = tvt::testing::CapiTerminalTest;

// Cursor positions in escape sequences count from one and the queries count from zero, so row 5,
// column 10 reads back as y 4, x 9.
TEST_F(TerminalQueryTest, SizeAndCursorFollowTheProgram) {
  EXPECT_EQ(get<uint16_t>(TVT_TERMINAL_DATA_COLS), 80);
  EXPECT_EQ(get<uint16_t>(TVT_TERMINAL_DATA_ROWS), 24);
  write("\x1b[5;10H");  // tput cup 4 9
  EXPECT_EQ(get<uint16_t>(TVT_TERMINAL_DATA_CURSOR_X), 9);
  EXPECT_EQ(get<uint16_t>(TVT_TERMINAL_DATA_CURSOR_Y), 4);
  EXPECT_FALSE(get<bool>(TVT_TERMINAL_DATA_CURSOR_PENDING_WRAP));
  // The carriage return starts the count at column 0. Eighty characters then fill the row exactly,
  // and the cursor stays on column 79 with the wrap pending; it wraps when another character
  // arrives, so x never reads 80.
  write("\r" + std::string(80, 'x'));
  EXPECT_TRUE(get<bool>(TVT_TERMINAL_DATA_CURSOR_PENDING_WRAP));
  EXPECT_EQ(get<uint16_t>(TVT_TERMINAL_DATA_CURSOR_X), 79);
}

TEST_F(TerminalQueryTest, ScreenCursorAndMouseModes) {
  EXPECT_EQ(get<int32_t>(TVT_TERMINAL_DATA_ACTIVE_SCREEN), 0);
  EXPECT_TRUE(get<bool>(TVT_TERMINAL_DATA_CURSOR_VISIBLE));
  EXPECT_FALSE(get<bool>(TVT_TERMINAL_DATA_MOUSE_TRACKING));
  write("\x1b[?1049h\x1b[?25l");  // tput smcup; tput civis
  EXPECT_EQ(get<int32_t>(TVT_TERMINAL_DATA_ACTIVE_SCREEN), 1);
  EXPECT_FALSE(get<bool>(TVT_TERMINAL_DATA_CURSOR_VISIBLE));
  // Each of the four modes is switched on by itself, which shows that one is enough to report
  // tracking. Resetting all four afterwards gives the next round a terminal with none set.
  for (const char* on : {"\x1b[?9h", "\x1b[?1000h", "\x1b[?1002h", "\x1b[?1003h"}) {
    write(on);
    // Skipping the first byte leaves the escape character out of the failure message.
    EXPECT_TRUE(get<bool>(TVT_TERMINAL_DATA_MOUSE_TRACKING)) << on + 1;
    write("\x1b[?9l\x1b[?1000l\x1b[?1002l\x1b[?1003l");
    EXPECT_FALSE(get<bool>(TVT_TERMINAL_DATA_MOUSE_TRACKING)) << on + 1;
  }
}

// The flags belong to a screen, not to the terminal: 5 is pushed on the primary screen, and the
// alternate screen entered next still reads its own 0.
TEST_F(TerminalQueryTest, KittyKeyboardFlagsOfTheActiveScreen) {
  EXPECT_EQ(get<uint8_t>(TVT_TERMINAL_DATA_KITTY_KEYBOARD_FLAGS), 0);
  write("\x1b[>5u");
  EXPECT_EQ(get<uint8_t>(TVT_TERMINAL_DATA_KITTY_KEYBOARD_FLAGS), 5);
  write("\x1b[?1049h");
  EXPECT_EQ(get<uint8_t>(TVT_TERMINAL_DATA_KITTY_KEYBOARD_FLAGS), 0);
}

TEST_F(TerminalQueryTest, CursorStyleIsThePen) {
  // In order: bold, italic, underline style 3 as a colon subparameter, foreground palette entry 1,
  // and a direct RGB background of 1, 2, 3. The three ways of giving a value end up in different
  // members of TvtStyle, which is why the colour tags are checked before the values.
  write("\x1b[1;3;4:3;31;48;2;1;2;3m");
  const TvtStyle style = get<TvtStyle>(TVT_TERMINAL_DATA_CURSOR_STYLE);
  EXPECT_EQ(style.size, 72u);
  EXPECT_TRUE(style.bold);
  EXPECT_TRUE(style.italic);
  EXPECT_FALSE(style.faint);
  EXPECT_EQ(style.underline, 3);
  EXPECT_EQ(style.fg_color.tag, TVT_STYLE_COLOR_PALETTE);
  EXPECT_EQ(style.fg_color.value.palette, 1);
  EXPECT_EQ(style.bg_color.tag, TVT_STYLE_COLOR_RGB);
  // The inner parentheses keep the preprocessor from splitting the braced colour at its commas
  // into several macro arguments.
  EXPECT_TRUE((style.bg_color.value.rgb == TvtColorRgb{1, 2, 3}));
  EXPECT_EQ(style.underline_color.tag, TVT_STYLE_COLOR_NONE);
  // SGR without a parameter means 0, so the whole pen goes back to default.
  write("\x1b[m");
  const TvtStyle plain = get<TvtStyle>(TVT_TERMINAL_DATA_CURSOR_STYLE);
  EXPECT_TRUE(tvt_style_is_default(&plain));
}

TEST_F(TerminalQueryTest, TitleAndWorkingDirectory) {
  EXPECT_EQ(text(TVT_TERMINAL_DATA_TITLE), "");
  EXPECT_EQ(text(TVT_TERMINAL_DATA_PWD), "");
  write("\x1b]0;build log\x07");
  EXPECT_EQ(text(TVT_TERMINAL_DATA_TITLE), "build log");
  const std::string pwd = "file:///tmp/work";
  // TvtString is a pointer and a length. It borrows the bytes of pwd, which stays alive until the
  // end of the test.
  const TvtString value{reinterpret_cast<const uint8_t*>(pwd.data()), pwd.size()};
  ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_PWD, &value), TVT_SUCCESS);
  EXPECT_EQ(text(TVT_TERMINAL_DATA_PWD), pwd);
}

TEST_F(TerminalQueryTest, RowCountsAndScrollbar) {
  EXPECT_EQ(get<uint64_t>(TVT_TERMINAL_DATA_TOTAL_ROWS), 24u);
  EXPECT_EQ(get<uint64_t>(TVT_TERMINAL_DATA_SCROLLBACK_ROWS), 0u);
  writeLines(100);
  const uint64_t total = get<uint64_t>(TVT_TERMINAL_DATA_TOTAL_ROWS);
  EXPECT_EQ(total, 101u);  // 100 lines and the empty one the cursor is on
  // With 101 rows in all and 24 on screen, 77 are scrollback.
  EXPECT_EQ(get<uint64_t>(TVT_TERMINAL_DATA_SCROLLBACK_ROWS), total - 24);
  struct Case {
    TvtTerminalScrollViewport scroll;
    uint64_t offset;
  };
  // The cases share one terminal and must run in this order, since a delta starts from the offset
  // the case before it left. From the top, +10 gives 10 and -4 gives 6; -100 is clamped to 0,
  // +1000 is clamped to 77, and -7 from there gives 70.
  const Case cases[] = {
      {{TVT_SCROLL_VIEWPORT_BOTTOM, {}}, total - 24},
      {{TVT_SCROLL_VIEWPORT_TOP, {}}, 0},
      {{TVT_SCROLL_VIEWPORT_DELTA, {.delta = 10}}, 10},
      {{TVT_SCROLL_VIEWPORT_DELTA, {.delta = -4}}, 6},
      {{TVT_SCROLL_VIEWPORT_DELTA, {.delta = -100}}, 0},
      {{TVT_SCROLL_VIEWPORT_DELTA, {.delta = 1000}}, total - 24},
      {{TVT_SCROLL_VIEWPORT_DELTA, {.delta = -7}}, total - 24 - 7},
  };
  for (const Case& c : cases) {
    tvt_terminal_scroll_viewport(term_, c.scroll);
    const auto bar = get<TvtTerminalScrollbar>(TVT_TERMINAL_DATA_SCROLLBAR);
    EXPECT_EQ(bar.total, total);
    EXPECT_EQ(bar.offset, c.offset) << "tag " << c.scroll.tag << " delta " << c.scroll.value.delta;
    EXPECT_EQ(bar.len, 24u);
  }
}

TEST_F(TerminalQueryTest, ScreenWithoutScrollbackShowsItAll) {
  // The zero asks for no scrollback. The hundred lines then leave a total of 24, and scrolling to
  // the top has nowhere to go.
  open(80, 24, 0);
  writeLines(100);
  tvt_terminal_scroll_viewport(term_, {TVT_SCROLL_VIEWPORT_TOP, {}});
  const auto bar = get<TvtTerminalScrollbar>(TVT_TERMINAL_DATA_SCROLLBAR);
  EXPECT_EQ(bar.total, 24u);
  EXPECT_EQ(bar.offset, 0u);
  EXPECT_EQ(bar.len, 24u);
}

TEST_F(TerminalQueryTest, PixelSizeIsCellsTimesCellSize) {
  // 80 columns of 8 pixels make 640, and 24 rows of 16 make 384.
  ASSERT_EQ(tvt_terminal_resize(term_, 80, 24, 8, 16), TVT_SUCCESS);
  EXPECT_EQ(get<uint32_t>(TVT_TERMINAL_DATA_WIDTH_PX), 640u);
  EXPECT_EQ(get<uint32_t>(TVT_TERMINAL_DATA_HEIGHT_PX), 384u);
}

// A colour has two layers: the host's default and the program's override. The plain key reads the
// override if there is one and the default otherwise; the key ending in DEFAULT ignores the
// override.
TEST_F(TerminalQueryTest, DynamicColorsAreTheProgramsElseTheHosts) {
  TvtColorRgb out{};
  // Until either side sets a colour there is nothing to report, which is TVT_NO_VALUE and not an
  // error or black.
  for (TvtTerminalData key : {TVT_TERMINAL_DATA_COLOR_FOREGROUND, TVT_TERMINAL_DATA_COLOR_FOREGROUND_DEFAULT,
                              TVT_TERMINAL_DATA_COLOR_BACKGROUND, TVT_TERMINAL_DATA_COLOR_CURSOR_DEFAULT}) {
    EXPECT_EQ(tvt_terminal_get(term_, key, &out), TVT_NO_VALUE) << key;
  }
  const TvtColorRgb host{10, 20, 30};
  ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_COLOR_FOREGROUND, &host), TVT_SUCCESS);
  EXPECT_EQ(get<TvtColorRgb>(TVT_TERMINAL_DATA_COLOR_FOREGROUND), host);
  write("\x1b]10;rgb:ff/80/00\x1b\\");
  EXPECT_EQ(get<TvtColorRgb>(TVT_TERMINAL_DATA_COLOR_FOREGROUND), (TvtColorRgb{0xff, 0x80, 0x00}));
  EXPECT_EQ(get<TvtColorRgb>(TVT_TERMINAL_DATA_COLOR_FOREGROUND_DEFAULT), host);
  // OSC 110 drops only the program's override, so the host's 10, 20, 30 shows through again.
  write("\x1b]110\x1b\\");
  EXPECT_EQ(get<TvtColorRgb>(TVT_TERMINAL_DATA_COLOR_FOREGROUND), host);
}

TEST_F(TerminalQueryTest, PaletteAndItsDefault) {
  write("\x1b]4;1;rgb:12/34/56\x1b\\");
  // The query gets a bare pointer and no length, so the caller must provide room for all 256
  // entries.
  std::array<TvtColorRgb, 256> current{}, defaults{};
  ASSERT_EQ(tvt_terminal_get(term_, TVT_TERMINAL_DATA_COLOR_PALETTE, current.data()), TVT_SUCCESS);
  ASSERT_EQ(tvt_terminal_get(term_, TVT_TERMINAL_DATA_COLOR_PALETTE_DEFAULT, defaults.data()), TVT_SUCCESS);
  EXPECT_EQ(current[1], (TvtColorRgb{0x12, 0x34, 0x56}));
  EXPECT_EQ(defaults[1], (TvtColorRgb{0xcc, 0x66, 0x66}));
  // Entry 2 was not touched by the program, so both palettes agree on it; only entry 1 may differ.
  EXPECT_EQ(current[2], defaults[2]);
  // The last step of the grey ramp, which starts with 8 at entry 232 and rises by 10: 8 + 23 * 10
  // = 238.
  EXPECT_EQ(defaults[255], (TvtColorRgb{238, 238, 238}));
}

// These settings belong to the host, so nothing the program sends here may change them, and even a
// reset by the host keeps them. The two media left unset must stay off through the same steps.
TEST_F(TerminalQueryTest, KittyImageSettingsAreWhatTheHostSet) {
  const uint64_t limit = 1234567;
  const bool allow = true;
  ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_KITTY_IMAGE_STORAGE_LIMIT, &limit), TVT_SUCCESS);
  ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_KITTY_IMAGE_FROM_SHARED_MEM, &allow), TVT_SUCCESS);
  auto expectHostSettings = [&](const char* when) {
    EXPECT_EQ(get<uint64_t>(TVT_TERMINAL_DATA_KITTY_IMAGE_STORAGE_LIMIT), limit) << when;
    EXPECT_FALSE(get<bool>(TVT_TERMINAL_DATA_KITTY_IMAGE_MEDIUM_FILE)) << when;
    EXPECT_FALSE(get<bool>(TVT_TERMINAL_DATA_KITTY_IMAGE_MEDIUM_TEMP_FILE)) << when;
    EXPECT_TRUE(get<bool>(TVT_TERMINAL_DATA_KITTY_IMAGE_MEDIUM_SHARED_MEM)) << when;
  };
  expectHostSettings("as set");
  write("\x1b[?1049h");
  expectHostSettings("on the alternate screen");
  // The literal is split because c is a hex digit and would otherwise be read as part of the
  // escape.
  write("\x1b" "c");
  expectHostSettings("after a full reset by the program");
  tvt_terminal_reset(term_);
  expectHostSettings("after a full reset by the host");
  EXPECT_NE(get<const void*>(TVT_TERMINAL_DATA_KITTY_GRAPHICS), nullptr);
}

TEST_F(TerminalQueryTest, RefusedRequests) {
  uint16_t out = 0;
  EXPECT_EQ(tvt_terminal_get(nullptr, TVT_TERMINAL_DATA_COLS, &out), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_terminal_get(term_, TVT_TERMINAL_DATA_INVALID, &out), TVT_INVALID_VALUE);
  // The cast produces a key number that the query does not know; it is refused just like the named
  // invalid key.
  EXPECT_EQ(tvt_terminal_get(term_, static_cast<TvtTerminalData>(31), &out), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_terminal_get(term_, TVT_TERMINAL_DATA_COLS, nullptr), TVT_INVALID_VALUE);
}

TEST_F(TerminalQueryTest, GetMultiStopsAtTheFirstFailure) {
  uint16_t cols = 0, rows = 0, never = 7;
  const TvtTerminalData keys[] = {TVT_TERMINAL_DATA_COLS, TVT_TERMINAL_DATA_ROWS, static_cast<TvtTerminalData>(31),
                                  TVT_TERMINAL_DATA_COLS};
  // The refused third key and the valid fourth one share an output, so its 7 survives only if
  // neither of them writes.
  void* outs[] = {&cols, &rows, &never, &never};
  size_t index = 0;
  EXPECT_EQ(tvt_terminal_get_multi(term_, 4, keys, outs, &index), TVT_INVALID_VALUE);
  // The index names the key that failed. The two before it have already been stored, so a failed
  // call can leave some outputs filled.
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(cols, 80);
  EXPECT_EQ(rows, 24);
  EXPECT_EQ(never, 7);
  EXPECT_EQ(tvt_terminal_get_multi(term_, 2, keys, outs, &index), TVT_SUCCESS);
  EXPECT_EQ(index, 2u);
  // Null arrays are accepted when the count is zero; with a count of one, null keys are refused.
  EXPECT_EQ(tvt_terminal_get_multi(term_, 0, nullptr, nullptr, &index), TVT_SUCCESS);
  EXPECT_EQ(tvt_terminal_get_multi(term_, 1, nullptr, outs, &index), TVT_INVALID_VALUE);
}

TEST_F(TerminalQueryTest, ModeBitsByNumber) {
  bool on = false;
  EXPECT_EQ(tvt_terminal_mode_get(term_, 25, &on), TVT_SUCCESS);
  EXPECT_TRUE(on);
  // The ANSI bit selects a separate set of numbers: 25 exists as a DEC private mode but not as an
  // ANSI one, while 4 with the bit is ANSI insert mode, off at the start.
  EXPECT_EQ(tvt_terminal_mode_get(term_, 25 | TVT_MODE_ANSI_BIT, &on), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_terminal_mode_get(term_, 4 | TVT_MODE_ANSI_BIT, &on), TVT_SUCCESS);
  EXPECT_FALSE(on);
  EXPECT_EQ(tvt_terminal_mode_get(term_, 9999, &on), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_terminal_mode_get(term_, 25, nullptr), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_terminal_mode_set(term_, 9999, true), TVT_INVALID_VALUE);
  write("\x1b[?2004h");
  EXPECT_EQ(tvt_terminal_mode_get(term_, 2004, &on), TVT_SUCCESS);
  EXPECT_TRUE(on);
}

// The host call changes the stored bit and skips the actions that the same mode has when a program
// sends it. Mode 1049 therefore reads as on while the primary screen stays active and the cursor
// stays at x 3, unlike the escape sequence, which switches screens.
TEST_F(TerminalQueryTest, SettingAModeWritesOnlyItsBit) {
  write("abc");
  ASSERT_EQ(tvt_terminal_mode_set(term_, 1049, true), TVT_SUCCESS);
  bool on = false;
  ASSERT_EQ(tvt_terminal_mode_get(term_, 1049, &on), TVT_SUCCESS);
  EXPECT_TRUE(on);
  EXPECT_EQ(get<int32_t>(TVT_TERMINAL_DATA_ACTIVE_SCREEN), 0);
  EXPECT_EQ(get<uint16_t>(TVT_TERMINAL_DATA_CURSOR_X), 3);
  ASSERT_EQ(tvt_terminal_mode_set(term_, 3, true), TVT_SUCCESS);  // DECCOLM: no switch to 132 columns
  EXPECT_EQ(get<uint16_t>(TVT_TERMINAL_DATA_COLS), 80);
  // Cursor visibility is read from the mode bit itself, so here the bare write does show.
  ASSERT_EQ(tvt_terminal_mode_set(term_, 25, false), TVT_SUCCESS);
  EXPECT_FALSE(get<bool>(TVT_TERMINAL_DATA_CURSOR_VISIBLE));
}

}  // namespace
