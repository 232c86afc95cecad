// The terminal and screen state written with the content, each under its
// own flag, and the order of the whole output.
#include <gtest/gtest.h>

#include "formatter/formatter_fixture.h"

namespace tvt::testing {
namespace {

using namespace std::string_literals;

// Checks each piece of terminal and screen state the formatter can add to the content, by
// comparing exact output strings. A test changes the terminal through term() and screen(), then
// calls vtWith with a lambda that turns on flags. vtWith starts from options with every extra off,
// so the result holds the content plus just the chosen extras. State stays in the terminal between
// calls, so later expectations in a test build on the earlier ones. The tests near the end combine
// extras to fix their order and how they affect one another.
class ExtrasTest : public FormatterTest {
 protected:
  void SetUp() override {
    // Ten columns leave room for just one default tab stop, at zero-based column 8, which the tab
    // stop test counts on.
    make(10, 4);
    // Only the extra under test shows up: no tab stops by default.
    term().tabstops.clearAll();
  }

  // VT output with just the extras the setter turns on.
  template <typename Set>
  std::string vtWith(Set&& set, TvtFormatterFormat emit = TVT_FORMATTER_FORMAT_VT) {
    // The setter gets options.extra with its size fields already filled in, so a lambda needs to
    // touch only the flags it wants.
    TvtFormatterTerminalOptions options = optionsFor(emit);
    set(options.extra);
    // Every call makes a new formatter, so the string reflects the terminal as it is at that
    // moment.
    return format(options);
  }
  // Assigns the whole struct instead of single flags; allExtras fills in the sizes again, so they
  // survive the assignment.
  std::string vtWithAll() { return vtWith([](TvtFormatterTerminalExtra& e) { e = allExtras(true); }); }
};

// Expects rgb as two lowercase hex digits per channel: index 1 with "cd/00/00" gives OSC 4 with
// "1;rgb:cd/00/00", closed by ESC and a backslash.
std::string vtPaletteEntry(int index, const char* rgb) {
  return "\x1b]4;" + std::to_string(index) + ";rgb:" + rgb + "\x1b\\";
}

TEST_F(ExtrasTest, VtPaletteWritesAll256Entries) {
  term().colors.setPaletteEntry(0, {0, 0, 0});
  term().colors.setPaletteEntry(1, {205, 0, 0});
  const std::string out = vtWith([](auto& e) { e.palette = true; });
  size_t count = 0;
  // Resuming one byte past each match keeps the same introducer from being counted twice.
  for (size_t at = out.find("\x1b]4;"); at != std::string::npos; at = out.find("\x1b]4;", at + 1)) ++count;
  EXPECT_EQ(count, 256u);
  // rfind with position 0 can match only at the start, so this is a prefix test: entry 0 opens the
  // output and entry 1 follows with nothing between. The red channel 205 is cd in hex.
  EXPECT_EQ(out.rfind(vtPaletteEntry(0, "00/00/00") + vtPaletteEntry(1, "cd/00/00"), 0), 0u);
  // Entry 255 was not set above, so its default is written too: the last step of the gray ramp, 8
  // + 10 * 23 = 238, which is ee.
  EXPECT_NE(out.find(vtPaletteEntry(255, "ee/ee/ee")), std::string::npos);
}

TEST_F(ExtrasTest, HtmlPaletteIsAStyleBlockBeforeTheContent) {
  term().colors.setPaletteEntry(0, {0, 0, 0});
  term().colors.setPaletteEntry(1, {205, 0, 0});
  print("x");
  const std::string out = vtWith([](auto& e) { e.palette = true; }, TVT_FORMATTER_FORMAT_HTML);
  EXPECT_EQ(out.rfind("<style>:root{--vt-palette-0: #000000;--vt-palette-1: #cd0000;", 0), 0u);
  // The block has to close directly before the content's wrapper, with nothing between them and
  // nothing after the content.
  const std::string tail = "--vt-palette-255: #eeeeee;}</style>" + wrapped("x");
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

// The modes are set in one order and written in another: insert comes first, as it is the one
// without a question mark, then the others by ascending number. Wraparound is on by default, so
// turning it off is the difference and gives an "l" where the others give an "h".
TEST_F(ExtrasTest, ModesWriteOnlyWhatDiffersFromTheDefaults) {
  const auto modes = [](auto& e) { e.modes = true; };
  EXPECT_EQ(vtWith(modes), "");
  term().modes.set(2004, true);
  term().modes.set(mode::kWraparound, false);
  term().modes.set(mode::kInsert, true);
  term().modes.set(1049, true);
  EXPECT_EQ(vtWith(modes), "\x1b[4h\x1b[?7l\x1b[?1049h\x1b[?2004h");
}

TEST_F(ExtrasTest, CursorPositionIsOneBased) {
  const auto cursor = [](auto& e) { e.screen.cursor = true; };
  EXPECT_EQ(vtWith(cursor), "\x1b[1;1H");
  // cursorAbsolute takes zero-based column then row, while the sequence carries one-based row then
  // column: (3, 2) becomes "3;4".
  screen().cursorAbsolute(3, 2);
  EXPECT_EQ(vtWith(cursor), "\x1b[3;4H");
}

TEST_F(ExtrasTest, ScrollingRegionOnlyWhenNotTheFullScreen) {
  // Replaces the 10 by 4 terminal of SetUp, which is too small for the margins used below.
  make(80, 24);
  const auto region = [](auto& e) { e.scrolling_region = true; };
  EXPECT_EQ(vtWith(region), "");
  term().setTopAndBottomMargin(5, 20);
  EXPECT_EQ(vtWith(region), "\x1b[5;20r");
  // The left and right margins need this mode. Without it a terminal reads a CSI sequence ending
  // in "s" as a request to save the cursor.
  term().modes.set(mode::kLeftRightMargin, true);
  term().setLeftAndRightMargin(3, 40);
  EXPECT_EQ(vtWith(region), "\x1b[5;20r\x1b[3;40s");
}

// The clear is written even when no stop is set, because a fresh terminal starts with default
// stops that would otherwise remain. Each stop then takes a move to its column and a set. Columns
// are zero-based inside and one-based in the output, so set(2) gives "3G", and it comes before the
// default stop at "9G" although it was added later.
TEST_F(ExtrasTest, TabStopsClearThenSetEachStop) {
  const auto tabs = [](auto& e) { e.tabstops = true; };
  EXPECT_EQ(vtWith(tabs), "\x1b[3g");
  term().tabstops.reset();
  EXPECT_EQ(vtWith(tabs), "\x1b[3g\x1b[9G\x1bH");
  term().tabstops.set(2);
  EXPECT_EQ(vtWith(tabs), "\x1b[3g\x1b[3G\x1bH\x1b[9G\x1bH");
}

TEST_F(ExtrasTest, KittyKeyboardFlagsWhenSet) {
  const auto kitty = [](auto& e) { e.screen.kitty_keyboard = true; };
  EXPECT_EQ(vtWith(kitty), "");
  screen().kitty_keyboard.push(5);
  // The first number is the flags value; the 1 after it asks for the current flags to be replaced,
  // not merged.
  EXPECT_EQ(vtWith(kitty), "\x1b[=5;1u");
}

// Designations come first, in slot order, and the shifts that invoke a slot follow. A slot that
// was never assigned writes nothing, and neither does a left or right half that still has its
// default slot.
TEST_F(ExtrasTest, CharsetsDesignateThenInvoke) {
  const auto charsets = [](auto& e) { e.screen.charsets = true; };
  EXPECT_EQ(vtWith(charsets), "");
  screen().charset.slot(CharsetSlot::G0) = Charset::DecSpecial;
  EXPECT_EQ(vtWith(charsets), "\x1b(0");
  screen().charset.slot(CharsetSlot::G1) = Charset::British;
  screen().charset.gl = CharsetSlot::G1;
  EXPECT_EQ(vtWith(charsets), "\x1b(0\x1b)A\x0e");
  // ASCII set explicitly is written out, so it is not the same as an untouched slot. G2 is still
  // untouched here: it is invoked below without a designation of its own.
  screen().charset.slot(CharsetSlot::G3) = Charset::Ascii;
  screen().charset.gl = CharsetSlot::G2;
  screen().charset.gr = CharsetSlot::G3;
  // ESC n puts G2 in the left half and ESC | puts G3 in the right; below, ESC o and ESC ~ do the
  // same for G3 and G1.
  EXPECT_EQ(vtWith(charsets), "\x1b(0\x1b)A\x1b+B\x1bn\x1b|");
  screen().charset.gl = CharsetSlot::G3;
  screen().charset.gr = CharsetSlot::G1;
  EXPECT_EQ(vtWith(charsets), "\x1b(0\x1b)A\x1b+B\x1bo\x1b~");
}

TEST_F(ExtrasTest, PenIsTheCursorsStyle) {
  const auto pen = [](auto& e) { e.screen.style = true; };
  // The reset is written even for a default pen, so the style left over from the content cannot
  // carry on into later text.
  EXPECT_EQ(vtWith(pen), "\x1b[0m");
  Style style;
  style.set(style_flag::kItalic, true);
  style.fg_color = StyleColor::fromRgb({1, 2, 3});
  setStyle(style);
  EXPECT_EQ(vtWith(pen), "\x1b[0m\x1b[3m\x1b[38;2;1;2;3m");
}

TEST_F(ExtrasTest, ProtectionWhenTheCursorWritesProtected) {
  const auto protection = [](auto& e) { e.screen.protection = true; };
  EXPECT_EQ(vtWith(protection), "");
  screen().cursor().protected_ = true;
  EXPECT_EQ(vtWith(protection), "\x1b[1\"q");
}

TEST_F(ExtrasTest, HyperlinkWithImplicitAndExplicitId) {
  const auto link = [](auto& e) { e.screen.hyperlink = true; };
  EXPECT_EQ(vtWith(link), "");
  startLink("http://a.example/");
  EXPECT_EQ(vtWith(link), "\x1b]8;;http://a.example/\x1b\\");
  // Replaces the open link without ending it first. Only an id given by the program shows up as
  // "id="; the link above had none, so its parameter field stayed empty.
  startLink("http://b.example/", "k1");
  EXPECT_EQ(vtWith(link), "\x1b]8;id=k1;http://b.example/\x1b\\");
  screen().endHyperlink();
  EXPECT_EQ(vtWith(link), "");
}

// Replaying the output must not run sequences a program hid in the strings.
TEST_F(ExtrasTest, StoredStringsLoseTheirControlCharacters) {
  // The literal is split after \x9b because a hex escape takes in every hex digit that follows,
  // and the 2 would become part of it. ESC, BEL, DEL and the two-byte UTF-8 form of the C1 control
  // all go, while the printable rest of each hidden sequence stays as harmless text.
  startLink("http://a/\x1b]52;c;aGk=\x07\xc2\x9b" "2J", "i\x1b[d\x7f");
  EXPECT_EQ(vtWith([](auto& e) { e.screen.hyperlink = true; }),
            "\x1b]8;id=i[d;http://a/]52;c;aGk=2J\x1b\\");
  // Here 0x9b stands alone as a raw C1 byte and is dropped, while the pair c3 a9 is a real
  // character and is kept whole.
  const std::string pwd = "/tmp/\x1b]0;x\x07\x9b" "1m\xc3\xa9";
  ASSERT_TRUE(term().pwd.assign(std::span(reinterpret_cast<const uint8_t*>(pwd.data()), pwd.size())));
  EXPECT_EQ(vtWith([](auto& e) { e.pwd = true; }), "\x1b]7;/tmp/]0;x1m\xc3\xa9\x1b\\");
}

TEST_F(ExtrasTest, KeyboardWhenModifyOtherKeysLevel2) {
  const auto keyboard = [](auto& e) { e.keyboard = true; };
  EXPECT_EQ(vtWith(keyboard), "");
  term().flags.setModifyOtherKeys2(true);
  EXPECT_EQ(vtWith(keyboard), "\x1b[>4;2m");
}

TEST_F(ExtrasTest, PwdWhenSet) {
  const auto pwd = [](auto& e) { e.pwd = true; };
  EXPECT_EQ(vtWith(pwd), "");
  // The explicit length of 4 leaves out the literal's terminating zero.
  ASSERT_TRUE(term().pwd.assign(std::span(reinterpret_cast<const uint8_t*>("/tmp"), 4)));
  EXPECT_EQ(vtWith(pwd), "\x1b]7;/tmp\x1b\\");
}

// Tab stops and margins move the cursor, so its position comes last.
TEST_F(ExtrasTest, VtOrderEndsWithTheCursorPosition) {
  print("ab");
  term().modes.set(2004, true);
  Style bold;
  bold.set(style_flag::kBold, true);
  setStyle(bold);
  startLink("http://a.example/");
  screen().cursor().protected_ = true;
  screen().kitty_keyboard.push(1);
  screen().charset.slot(CharsetSlot::G0) = Charset::DecSpecial;
  term().setTopAndBottomMargin(2, 3);
  term().tabstops.set(4);
  term().flags.setModifyOtherKeys2(true);
  ASSERT_TRUE(term().pwd.assign(std::span(reinterpret_cast<const uint8_t*>("/w"), 2)));
  screen().cursorAbsolute(1, 2);
  const std::string out = vtWithAll();
  // The palette fills the front of the output, so the comparison starts after it. The search goes
  // back from the first mode sequence to the nearest string terminator, which ends the last
  // palette entry, and the 2 skips that terminator's two bytes.
  const std::string after_palette = out.substr(out.rfind("\x1b\\", out.find("\x1b[?2004h")) + 2);
  // Only the palette and the modes come before the text. The rest follows it, so the pen, link and
  // charset that the cursor holds now do not change how the text is replayed.
  EXPECT_EQ(after_palette,
            "\x1b[?2004h"
            "ab"
            "\x1b[0m\x1b[1m"
            "\x1b]8;;http://a.example/\x1b\\"
            "\x1b[1\"q"
            "\x1b[=1;1u"
            "\x1b(0"
            "\x1b[3g\x1b[5G\x1bH"
            "\x1b[2;3r"
            "\x1b[>4;2m"
            "\x1b]7;/w\x1b\\"
            "\x1b[3;2H"s);
}

TEST_F(ExtrasTest, CursorCountsFromTheMarginsUnderOriginMode) {
  term().setTopAndBottomMargin(2, 4);
  term().modes.set(mode::kLeftRightMargin, true);
  term().setLeftAndRightMargin(3, 9);
  term().modes.set(mode::kOrigin, true);
  screen().cursorAbsolute(4, 2);
  const std::string out = vtWith([](auto& e) {
    e.modes = e.scrolling_region = true;
    e.screen.cursor = true;
  });
  // The cursor is at zero-based column 4, row 2, so one-based row 3, column 5. Counted from top
  // margin 2 and left margin 3 that is row 3 - 2 + 1 = 2 and column 5 - 3 + 1 = 3.
  EXPECT_EQ(out, "\x1b[?6h\x1b[?69h\x1b[2;4r\x1b[3;9s\x1b[2;3H");
  // Without the margins in the output the replaying terminal's origin is
  // its home.
  EXPECT_EQ(vtWith([](auto& e) {
              e.modes = true;
              e.screen.cursor = true;
            }),
            "\x1b[?6h\x1b[?69h\x1b[3;5H");
}

TEST_F(ExtrasTest, PlainIgnoresExtrasAndHtmlAddsOnlyThePalette) {
  print("a<b\nc");
  term().modes.set(2004, true);
  screen().kitty_keyboard.push(3);
  ASSERT_TRUE(term().pwd.assign(std::span(reinterpret_cast<const uint8_t*>("/w"), 2)));
  TvtFormatterTerminalOptions all = optionsFor(TVT_FORMATTER_FORMAT_PLAIN);
  all.extra = allExtras(true);
  EXPECT_EQ(format(all), plain());
  all.emit = TVT_FORMATTER_FORMAT_HTML;
  const std::string palette = vtWith([](auto& e) { e.palette = true; }, TVT_FORMATTER_FORMAT_HTML);
  // With all extras on, HTML equals the output with the palette alone, so the modes, keyboard
  // flags and directory set above left no trace.
  EXPECT_EQ(format(all), palette);
  // Cuts after the 8 characters of the closing style tag; what follows must be the same as HTML
  // made without extras.
  EXPECT_EQ(palette, palette.substr(0, palette.find("</style>") + 8) + html());
}

}  // namespace
}  // namespace tvt::testing
