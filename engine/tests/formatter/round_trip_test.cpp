// VT output with every extra, written into a fresh terminal of the same
// size, recreates the text, styles, modes, cursor and the rest of the
// state the extras carry.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "formatter/formatter_fixture.h"

namespace tvt::testing {
namespace {

// Feeds a program's bytes to a source terminal, formats it as VT with every extra, feeds that
// output to an untouched replica and compares the two. The comparison covers the plain text, a
// second formatting of the replica and the internal state field by field. Both terminals are made
// with these dimensions and the same scrollback, since positions, margins and wrapping mean the
// same only at equal size.
constexpr uint16_t kCols = 20;
constexpr uint16_t kRows = 6;

// The name also becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
struct Scenario {
  const char* name;
  std::string_view program;  // what a program wrote into the source terminal
};

// GoogleTest calls this to show a parameter, so a failure names the scenario instead of dumping
// its bytes.
void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name; }

// Each program ends by moving the cursor, so a replica that merely stopped after the last text
// would fail. In the margins scenario that move is relative: under origin mode with top margin 2
// and left margin 3, "2;3H" lands on row 3, column 5. The scrollback scenario writes 13 lines to 6
// rows, which puts 7 of them into history.
const Scenario kScenarios[] = {
    {"styles_and_modes",
     "\x1b[1;31mred bold\x1b[0m plain \x1b[4:3;58;5;196mcurly\x1b[0m\r\n"
     "\x1b[38;2;10;20;30;48;5;4mrgb\x1b[0m \x1b[2;3;5;7;8;9;53mall\x1b[0m\r\n\r\nafter a blank row\r\n"
     "\x1b[?2004h\x1b[?1h\x1b[?25l\x1b[?1002h\x1b[?1006h\x1b[?7l\x1b[4h\x1b[20h"
     "\x1b[3;38;5;2m\x1b[3;5H"},
    {"wide_graphemes_and_wrapping",
     "\xe4\xb8\xad\xe6\x96\x87 e\xcc\x81 \xf0\x9f\x98\x80 and a line long enough to wrap twice around\r\n"
     "\x1b[44m  \x1b[0m  background cells\x1b[2;7H"},
    {"margins_tabs_and_origin",
     "top\r\n\x1b[3g\x1b[4G\x1bH\x1b[12G\x1bH\x1b[19G\x1bH"
     "\x1b[?69h\x1b[2;5r\x1b[3;15s\x1b[?6h\x1b[2;3H"},
    {"charsets_kitty_protection_link_keyboard",
     "line one\r\n\x1b]8;id=k1;http://a.example/x\x1b\\linked\x1b]8;;\x1b\\ text\r\n"
     "\x1b]8;;https://b.example/\x1b\\\x1b[=5;1u\x1b[1\"q\x1b[>4;2m\x1b)0\x1b+A\x0e\x1b|\x1b[5;9H"},
    {"palette",
     "\x1b]4;1;rgb:12/34/56\x1b\\\x1b]4;200;rgb:ff/00/ff\x1b\\\x1b[31mone\x1b[38;5;200m two\x1b[0m\x1b[1;1H"},
    {"scrollback",
     "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n\x1b[1m8\r\n9\r\n10\x1b[0m\r\n11\r\n12\r\n13 last\x1b[4;2H"},
    {"alternate_screen",
     "primary text\r\n\x1b[?1049h\x1b[32malternate\x1b[0m text\x1b[3;1Hthird row\x1b[6;20H"},
};

// Holds the two terminals for one scenario. The helpers are static and take a terminal, so both
// sides go through the same code.
class RoundTripTest : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    ASSERT_EQ(tvt_terminal_new(nullptr, &source, {kCols, kRows, 1'000'000}), TVT_SUCCESS);
    ASSERT_EQ(tvt_terminal_new(nullptr, &replica, {kCols, kRows, 1'000'000}), TVT_SUCCESS);
  }
  void TearDown() override {
    tvt_terminal_free(source);
    tvt_terminal_free(replica);
  }

  static void feed(TvtTerminal* terminal, std::string_view bytes) {
    tvt_terminal_vt_write(terminal, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // Reaches the internal state for reading; changes go in as bytes through feed.
  static Terminal& state(TvtTerminal* terminal) { return TerminalHandle::from(terminal)->terminal(); }

  static std::string output(TvtTerminal* terminal, TvtFormatterTerminalOptions options) {
    TvtFormatter* formatter = nullptr;
    EXPECT_EQ(tvt_formatter_terminal_new(nullptr, &formatter, terminal, options), TVT_SUCCESS);
    uint8_t* out = nullptr;
    size_t len = 0;
    EXPECT_EQ(tvt_formatter_format_alloc(formatter, nullptr, &out, &len), TVT_SUCCESS);
    std::string text(reinterpret_cast<const char*>(out), len);
    tvt_free(nullptr, out, len);
    // The text was copied out above, so both the output block and the formatter can go before
    // returning.
    tvt_formatter_free(formatter);
    return text;
  }
  static std::string vtWithEverything(TvtTerminal* terminal) {
    TvtFormatterTerminalOptions options = optionsFor(TVT_FORMATTER_FORMAT_VT);
    // Asks for wrapped rows to be joined, leaving it to the replica to wrap the long line again at
    // its own 20 columns.
    options.unwrap = true;
    options.extra = allExtras(true);
    return output(terminal, options);
  }
  // Here unwrap stays off, so the text is compared in the rows in which each terminal laid it out.
  static std::string plainText(TvtTerminal* terminal) { return output(terminal, optionsFor(TVT_FORMATTER_FORMAT_PLAIN)); }

  TvtTerminal* source = nullptr;
  TvtTerminal* replica = nullptr;
};

TEST_P(RoundTripTest, ReplayReproducesTheState) {
  feed(source, GetParam().program);
  const std::string replay = vtWithEverything(source);
  // The replica gets this output and nothing else, so whatever matches below was carried by the
  // replay.
  feed(replica, replay);

  EXPECT_EQ(plainText(replica), plainText(source));
  // Formatting the replica must give the same bytes again. This also covers state that has no
  // check of its own below, such as the open hyperlink and the styles of the cells.
  EXPECT_EQ(vtWithEverything(replica), replay);

  const Terminal& s = state(source);
  const Terminal& r = state(replica);
  // For the alternate screen scenario this shows that the replayed modes really switched the
  // screen, and did not just set a flag.
  EXPECT_EQ(r.screens.activeKey(), s.screens.activeKey());
  EXPECT_EQ(r.modes, s.modes);
  // The position is compared in absolute cells, so a cursor written relative to the wrong origin
  // shows up here.
  EXPECT_EQ(r.screen().cursor().x, s.screen().cursor().x);
  EXPECT_EQ(r.screen().cursor().y, s.screen().cursor().y);
  EXPECT_EQ(r.screen().cursor().style, s.screen().cursor().style);
  EXPECT_EQ(r.screen().cursor().protected_, s.screen().cursor().protected_);
  EXPECT_EQ(r.screen().kitty_keyboard.current(), s.screen().kitty_keyboard.current());
  EXPECT_EQ(r.screen().charset.charsets, s.screen().charset.charsets);
  EXPECT_EQ(r.screen().charset.gl, s.screen().charset.gl);
  EXPECT_EQ(r.screen().charset.gr, s.screen().charset.gr);
  EXPECT_EQ(r.colors.palette, s.colors.palette);
  EXPECT_EQ(r.flags.modifyOtherKeys2(), s.flags.modifyOtherKeys2());
  EXPECT_EQ(r.scrolling_region.top, s.scrolling_region.top);
  EXPECT_EQ(r.scrolling_region.bottom, s.scrolling_region.bottom);
  EXPECT_EQ(r.scrolling_region.left, s.scrolling_region.left);
  EXPECT_EQ(r.scrolling_region.right, s.scrolling_region.right);
  // Compared column by column, so that a failure names the stop that differs.
  for (uint16_t col = 0; col < kCols; ++col) EXPECT_EQ(r.tabstops.get(col), s.tabstops.get(col)) << col;
  // Counts the rows in history as well as the visible ones, which catches lines lost or added by
  // the replay.
  EXPECT_EQ(r.screen().pages().totalRows(), s.screen().pages().totalRows());
}

// Runs the test once per scenario and uses the scenario's name in place of an index.
INSTANTIATE_TEST_SUITE_P(Programs, RoundTripTest, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tvt::testing
