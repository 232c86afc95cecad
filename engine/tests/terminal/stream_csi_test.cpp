// CSI sequences fed as bytes: cursor motion, editing, erasing, tabs, SGR,
// margins, and the one warning of each form that is dropped.
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "sgr/parser.h"
#include "terminal/screen_fixture.h"
#include "terminal/stream_fixture.h"

namespace tvt::testing {
namespace {

using CsiTest = StreamTest;

TEST_F(CsiTest, DroppedFormsLogOneWarningAndChangeNothing) {
  struct Case {
    const char* bytes;
    const char* log;
  };
  // Aliased finals are logged under the command they share: k appears as CSI A. The tab clear
  // modes 7 and 300 are both refused but with different messages, one as unknown and the other as
  // invalid.
  const Case cases[] = {
      {"\x1b[1;2;3H", "invalid CUP command: ESC [  { 1, 2, 3 } H"},
      {"\x1b[>1H", "ignoring unimplemented CSI H with intermediates: >"},
      {"\x1b[1;2E", "invalid cursor down command: ESC [  { 1, 2 } E"},
      {"\x1b[>1A", "ignoring unimplemented CSI A with intermediates: >"},
      {"\x1b[>1k", "ignoring unimplemented CSI A with intermediates: >"},
      {"\x1b[1;2j", "invalid cursor left command: ESC [  { 1, 2 } j"},
      {"\x1b[>@", "ignoring unimplemented CSI @: ESC [ > {  } @"},
      {"\x1b[1;2@", "invalid ICH command: ESC [  { 1, 2 } @"},
      {"\x1b[1;2`", "invalid HPA command: ESC [  { 1, 2 } `"},
      {"\x1b[1;2d", "invalid VPA command: ESC [  { 1, 2 } d"},
      {"\x1b[1;2L", "invalid IL command: ESC [  { 1, 2 } L"},
      {"\x1b[1;2M", "invalid DL command: ESC [  { 1, 2 } M"},
      {"\x1b[1;2S", "invalid scroll up command: ESC [  { 1, 2 } S"},
      {"\x1b[>T", "ignoring unimplemented CSI T with intermediates: >"},
      {"\x1b[1;2b", "invalid print repeat command: ESC [  { 1, 2 } b"},
      {"\x1b[>2J", "invalid erase display command: ESC [ > { 2 } J"},
      {"\x1b[4J", "invalid erase display command: ESC [  { 4 } J"},
      {"\x1b[3K", "invalid erase line command: ESC [  { 3 } K"},
      {"\x1b[g", "invalid tab clear command: ESC [  {  } g"},
      {"\x1b[7g", "unknown tab clear mode: @enumFromInt(7)"},
      {"\x1b[300g", "invalid tab clear mode: 300"},
      {"\x1b[>g", "ignoring unimplemented CSI g with intermediates: >"},
      {"\x1b[3W", "invalid cursor tabulation control: ESC [  { 3 } W"},
      {"\x1b[?4W", "invalid cursor tabulation control: ESC [ ? { 4 } W"},
      {"\x1b[?5$W", "ignoring unimplemented CSI W with intermediates: ?$"},
      {"\x1b[?c", "invalid device attributes command: ESC [ ? {  } c"},
      {"\x1b[n", "invalid device status report command: ESC [  {  } n"},
      {"\x1b[5;6n", "invalid device status report command: ESC [  { 5, 6 } n"},
      {"\x1b[?6n", "invalid device status report command: ESC [ ? { 6 } n"},
      {"\x1b[1;2;3r", "invalid DECSTBM command: ESC [  { 1, 2, 3 } r"},
      {"\x1b[1;2;3s", "invalid DECSLRM command: ESC [  { 1, 2, 3 } s"},
      {"\x1b[~", "unimplemented CSI action: ESC [  {  } ~"},
      {"\x1b[5x", "unimplemented CSI action: ESC [  { 5 } x"},
  };
  for (const Case& c : cases) {
    open(20, 5);
    // The cursor is left away from the home position because sequences such as CUP and DECSTBM
    // home it when they are accepted; a form that was wrongly served would then show. The tab puts
    // "cd" at column 8.
    write("ab\tcd\x1b[2;3H");
    const std::string before = screenText();
    EXPECT_EQ(logOf(c.bytes), c.log) << c.bytes;
    EXPECT_EQ(screenText(), before) << c.bytes;
    EXPECT_EQ(cursor().x, 2) << c.bytes;
    EXPECT_EQ(cursor().y, 1) << c.bytes;
    // The stop at column 8 would be lost if a malformed g or W form cleared the stops. The replies
    // checked next cover the device attribute and status requests.
    EXPECT_TRUE(terminal().tabstops.get(8)) << c.bytes;
    EXPECT_TRUE(host_.replies.empty()) << c.bytes;
  }
}

TEST_F(CsiTest, CursorMotion) {
  struct Case {
    const char* bytes;
    uint16_t x, y;
  };
  // Parameters count from 1 and a zero is taken as 1, so CSI 0 A moves up one row. Positions past
  // the edge are clamped: 9;99 on this 20-column screen gives column 19, row 8. Two back tabs from
  // column 18 pass the stop at 16 and end at 8.
  const Case cases[] = {
      {"\x1b[H", 0, 0},          {"\x1b[0;0H", 0, 0},      {"\x1b[3H", 0, 2},       {"\x1b[3;4f", 3, 2},
      {"\x1b[9;99H", 19, 8},     {"\x1b[5;5H\x1b[A", 4, 3}, {"\x1b[5;5H\x1b[0A", 4, 3}, {"\x1b[5;5H\x1b[2k", 4, 2},
      {"\x1b[3B", 0, 3},         {"\x1b[3C", 3, 0},        {"\x1b[5;5H\x1b[2D", 2, 4}, {"\x1b[5;5H\x1b[2j", 2, 4},
      {"\x1b[3;3H\x1b[5E", 0, 7}, {"\x1b[6;3H\x1b[2F", 0, 3}, {"\x1b[4;9H\x1b[3G", 2, 3}, {"\x1b[4;9H\x1b[3`", 2, 3},
      {"\x1b[4;9H\x1b[7d", 8, 6}, {"\x1b[2I", 16, 0},       {"\x1b[19G\x1b[2Z", 8, 0}, {"\x1b[4;4H\x1b[3a", 6, 3},
      {"\x1b[4;4H\x1b[3e", 3, 6},
  };
  for (const Case& c : cases) {
    open(20, 10);
    write(c.bytes);
    EXPECT_EQ(cursor().x, c.x) << c.bytes;
    EXPECT_EQ(cursor().y, c.y) << c.bytes;
  }
}

// Under origin mode (DECOM) with a scrolling region and left and right
// margins, every position counts from the region's corner and stays inside
// it; the one-axis moves change only their own coordinate. Expected
// positions follow xterm's control sequences: CHA and HPA [column] keep the
// row, VPA [row] keeps the column, HPR and VPR move relative to the cursor,
// CNL and CPL move by rows and return to the left margin.
TEST_F(CsiTest, OriginModeMovesCountFromTheirOwnMargin) {
  // Rows 6 to 11 and columns 5 to 10 (1-based): 0-based rows 5..10 and
  // columns 4..9. CUP 2;3 inside it puts the cursor on row 6, column 6.
  const std::string region = "\x1b[6;11r\x1b[?69h\x1b[5;10s";
  // The order matters: CSI s sets margins only while mode 69 is on, and the CUP has to come after
  // origin mode so that it counts from the region's corner.
  const std::string origin_at_2_3 = region + "\x1b[?6h\x1b[2;3H";
  struct Case {
    const char* name;
    std::string bytes;
    uint16_t x, y;
  };
  // Absolute moves add the parameter less one to the margin: CHA 4 gives 4 + 3 = 7 and VPA 4 gives
  // 5 + 3 = 8. Relative moves start at the cursor, so HPR 2 gives 6 + 2 = 8. Without origin mode,
  // the last cases start at column 7, row 6, inside the margins, and still run on to the screen's
  // edges at 19 and 13.
  const Case cases[] = {
      {"CUP inside the region", origin_at_2_3, 6, 6},
      {"CUP home", origin_at_2_3 + "\x1b[H", 4, 5},
      {"CUP row only", origin_at_2_3 + "\x1b[3H", 4, 7},
      {"CUP clamps to the region", origin_at_2_3 + "\x1b[99;99H", 9, 10},
      {"CHA 1 keeps the row", origin_at_2_3 + "\x1b[1G", 4, 6},
      {"CHA 4", origin_at_2_3 + "\x1b[4G", 7, 6},
      {"CHA 0 means 1", origin_at_2_3 + "\x1b[0G", 4, 6},
      {"CHA clamps to the right margin", origin_at_2_3 + "\x1b[99G", 9, 6},
      {"HPA keeps the row", origin_at_2_3 + "\x1b[3`", 6, 6},
      {"VPA 1 keeps the column", origin_at_2_3 + "\x1b[1d", 6, 5},
      {"VPA 4", origin_at_2_3 + "\x1b[4d", 6, 8},
      {"VPA clamps to the bottom margin", origin_at_2_3 + "\x1b[99d", 6, 10},
      {"HPR keeps the row", origin_at_2_3 + "\x1b[2a", 8, 6},
      {"HPR clamps to the right margin", origin_at_2_3 + "\x1b[99a", 9, 6},
      {"VPR keeps the column", origin_at_2_3 + "\x1b[2e", 6, 8},
      {"VPR clamps to the bottom margin", origin_at_2_3 + "\x1b[99e", 6, 10},
      {"CNL to the left margin", origin_at_2_3 + "\x1b[2E", 4, 8},
      {"CPL to the left margin", origin_at_2_3 + "\x1b[1F", 4, 5},
      {"CHA then VPA", origin_at_2_3 + "\x1b[2G\x1b[3d", 5, 7},
      // Without origin mode the same margins do not shift positions.
      {"CHA without origin", region + "\x1b[7;8H\x1b[1G", 0, 6},
      {"VPA without origin", region + "\x1b[7;8H\x1b[1d", 7, 0},
      {"HPR without origin", region + "\x1b[7;8H\x1b[99a", 19, 6},
      {"VPR without origin", region + "\x1b[7;8H\x1b[99e", 7, 13},
  };
  for (const Case& c : cases) {
    // The screen is larger than the region on every side, so clamping to the screen instead of the
    // margin would give a different number.
    open(20, 14);
    write(c.bytes);
    EXPECT_EQ(cursor().x, c.x) << c.name;
    EXPECT_EQ(cursor().y, c.y) << c.name;
  }
}

TEST_F(CsiTest, EditingAndErasing) {
  struct Case {
    const char* bytes;
    const char* screen;
  };
  // DCH closes the gap ("abef") while ECH leaves blanks ("ab  ef"). Erasing to the left includes
  // the cursor's own cell, so from column 2 three cells go. Scrolling down by two on four rows
  // pushes "c" off the bottom. REP adds its count to the character already printed, making five,
  // and does nothing when no character came before it.
  const Case cases[] = {
      {"abcdef\x1b[1;3H\x1b[0@", "ab cdef"},
      {"abcdef\x1b[1;3H\x1b[2@", "ab  cdef"},
      {"abcdef\x1b[1;3H\x1b[2P", "abef"},
      {"abcdef\x1b[1;3H\x1b[2X", "ab  ef"},
      {"abcdef\x1b[1;3H\x1b[K", "ab"},
      {"abcdef\x1b[1;3H\x1b[1K", "   def"},
      {"abcdef\x1b[1;3H\x1b[2K", ""},
      {"a\r\nb\r\nc\x1b[2;1H\x1b[J", "a"},
      {"a\r\nb\r\nc\x1b[2;1H\x1b[1J", "\n\nc"},
      {"a\r\nb\r\nc\x1b[2J", ""},
      {"a\r\nb\r\nc\x1b[22J", ""},
      {"a\r\nb\r\nc\x1b[2;1H\x1b[L", "a\n\nb\nc"},
      {"a\r\nb\r\nc\x1b[1;1H\x1b[2M", "c"},
      {"a\r\nb\r\nc\x1b[S", "b\nc"},
      {"a\r\nb\r\nc\x1b[2T", "\n\na\nb"},
      {"x\x1b[4b", "xxxxx"},
      {"\x1b[4b", ""},
  };
  for (const Case& c : cases) {
    open(10, 4);
    write(c.bytes);
    EXPECT_EQ(screenText(), c.screen) << c.bytes;
  }
}

TEST_F(CsiTest, SelectiveEraseKeepsProtectedCells) {
  // Only "cd" is written with protection on. The selective erases, marked by the question mark,
  // skip it.
  write("ab\x1b[1\"qcd\x1b[0\"qef\x1b[?2J");
  EXPECT_EQ(rowText(0), "  cd");
  write("\x1b[H\x1b[?K");
  EXPECT_EQ(rowText(0), "  cd");
  // Protection set this way does not stop a plain erase, unlike the ISO kind set by ESC V.
  write("\x1b[2K");
  EXPECT_EQ(rowText(0), "");
}

TEST_F(CsiTest, TabStops) {
  // Each step starts from the column where the last tab left the cursor, so the order cannot
  // change. A stop is set at column 4 and found; the next write clears it there, and the tab then
  // reaches 8.
  write("\x1b[5G\x1b[W\x1b[H\t");
  EXPECT_EQ(cursor().x, 4);
  write("\x1b[2W\x1b[H\t");
  EXPECT_EQ(cursor().x, 8);
  // The cursor stands on column 8, so mode 0 removes that stop and the tab runs on to 16. The
  // empty log shows that the explicit zero is accepted, whereas a bare CSI g is refused.
  EXPECT_EQ(logOf("\x1b[0g\x1b[H\t"), "");
  EXPECT_EQ(cursor().x, 16);
  // With no stops left a tab goes to the last column, 79. The private form ?5W then brings back
  // one stop in every eight columns, and 5W clears them all again.
  write("\x1b[3g\x1b[H\t");
  EXPECT_EQ(cursor().x, 79);
  write("\x1b[?5W\x1b[H\t\t");
  EXPECT_EQ(cursor().x, 16);
  write("\x1b[5W\x1b[H\t");
  EXPECT_EQ(cursor().x, 79);
}

TEST_F(CsiTest, SgrAppliesToTheTextAfterIt) {
  // One sequence mixes both separators: semicolons part the attributes and colons join the pieces
  // of one. The empty piece after 38:2 is the colour space, so 1, 2 and 3 are the colour, and 4:3
  // is a curly underline, not underline plus italic.
  write("A\x1b[1mB\x1b[0;38:2::1:2:3;4:3mC\x1b[mD");
  EXPECT_EQ(rowText(0), "ABCD");
  EXPECT_EQ(styleAt(0, 0), Style{});
  EXPECT_TRUE(styleAt(1, 0).has(style_flag::kBold));
  const Style c = styleAt(2, 0);
  EXPECT_FALSE(c.has(style_flag::kBold));
  EXPECT_EQ(c.fg_color, StyleColor::fromRgb({1, 2, 3}));
  EXPECT_EQ(c.underline(), Underline::Curly);
  EXPECT_EQ(styleAt(3, 0), Style{});
}

// Redrawing cells in the styles they already have, or with sequences that
// end on the style they started from, keeps every cell's style and the
// page's reference counts as registering each style anew would.
TEST_F(CsiTest, RedrawInTheStylesCellsHaveKeepsTheirCounts) {
  open(20, 4);
  std::string frame = "\x1b[H";
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 20; ++x) {
      // Foreground and background come in separate sequences, so on the way to every letter the
      // cursor passes through a style with the new foreground and the old background. Such a style
      // must not remain counted. The column and row in the foreground make all 60 letters differ
      // in style.
      frame += "\x1b[38;2;" + std::to_string(x) + ";" + std::to_string(y) + ";7m\x1b[48;2;1;2;" +
               std::to_string(x * 3) + "m" + static_cast<char>('a' + x);
    }
  }
  // The letters fill three rows exactly, so z wraps to the fourth. Bold is switched on and off
  // before it and leaves no trace, and the double reset ends the frame on the default style, ready
  // for the next round.
  frame += "\x1b[31m\x1b[1m\x1b[22m\x1b[39mz\x1b[0m\x1b[0m";
  const auto living_styles = [&] { return cursor().page_pin->pin().node->page.styles.living(); };
  write(frame);
  // The first frame sets the baseline. Later frames write the same styles into the same cells, so
  // a higher count would mean a reference was kept and a lower one that a style still in use was
  // let go.
  const uint64_t living = living_styles();
  ASSERT_EQ(testing::screenCheck(screen()), "ok");
  for (int round = 0; round < 3; ++round) {
    write(frame);
    EXPECT_EQ(testing::screenCheck(screen()), "ok") << round;
    EXPECT_EQ(living_styles(), living) << round;
  }
  // A cell overwritten in another style lets its old one go.
  write("\x1b[H\x1b[38;2;1;0;7m\x1b[48;2;1;2;3mq");
  EXPECT_EQ(testing::screenCheck(screen()), "ok");
  // The new style is the one cell 1,0 already has: foreground 1,0,7 and background 1,2,3. No style
  // is added, and the first cell's old one loses its last user, so the count drops by one.
  EXPECT_EQ(styleAt(0, 0), styleAt(1, 0));
  EXPECT_EQ(living_styles(), living - 1);
  EXPECT_EQ(styleAt(19, 2).bg_color, StyleColor::fromRgb({1, 2, 57}));
}

// The attributes of a group as the parser hands them over: numbers, and a
// bit for each one followed by a colon.
std::pair<std::vector<uint16_t>, uint32_t> sgrParams(const std::string& group) {
  // Starts with a single zero so that an empty piece reads as 0. For "4:3" the result is the
  // numbers 4 and 3 with bit 0 set; "58:2::9:2:7" gives 58, 2, 0, 9, 2, 7 with bits 0 to 4 set.
  // The input may hold only digits and the two separators.
  std::vector<uint16_t> params{0};
  uint32_t colons = 0;
  for (const char c : group) {
    if (c == ';' || c == ':') {
      // The bit belongs to the number before the colon, which is still the last in the list;
      // pushing the next one first would shift the mask by one.
      if (c == ':') colons |= uint32_t{1} << (params.size() - 1);
      params.push_back(0);
    } else {
      params.back() = static_cast<uint16_t>(params.back() * 10 + (c - '0'));
    }
  }
  return {params, colons};
}

// SGR sequences, however they are grouped into sequences and writes, must
// leave the styles that registering each attribute on its own leaves.
TEST_F(CsiTest, SgrSequencesMatchRegisteringEachAttribute) {
  // The fixed seed repeats the same sequences on each run, so a failure can be reproduced.
  std::mt19937 random(20261215);
  const auto pick = [&](int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); };
  const auto group = [&]() -> std::string {
    static const char* const kSimple[] = {"0",  "1",  "2",  "3",  "4",  "4:3", "5",  "7",  "8",  "9",  "21",
                                          "22", "23", "24", "25", "27", "28",  "29", "53", "55", "31", "42",
                                          "97", "107", "39", "49", "59", "99", "4:0", "6"};
    // Four of the six outcomes are colours with parameters of their own; the remaining two fall to
    // the default and pick from the simple list. Both separator styles occur, so the joined
    // sequence has to keep them apart.
    switch (pick(6)) {
      case 0: return "38;5;" + std::to_string(pick(256));
      case 1: return "48;5;" + std::to_string(pick(256));
      case 2: return "38;2;" + std::to_string(pick(256)) + ";" + std::to_string(pick(256)) + ";1";
      case 3: return "58:2::" + std::to_string(pick(256)) + ":2:" + std::to_string(pick(256));
      default: return kSimple[pick(static_cast<int>(std::size(kSimple)))];
    }
  };
  // The steps are drawn once and shared by all the runs, as drawing them inside a run would leave
  // nothing to compare. Every step prints one character, so 400 steps fill ten rows of 40.
  std::vector<std::vector<std::string>> steps(400);
  for (std::vector<std::string>& groups : steps) {
    groups.resize(1 + static_cast<size_t>(pick(4)));
    for (std::string& g : groups) g = group();
  }
  struct Outcome {
    std::vector<Style> cells;
    Style cursor;
    uint64_t living = 0;
  };
  enum class Feed { EachAttribute, SequencePerWrite, SequencesInOneWrite, OneSequence };
  const auto run = [&](Feed feed) {
    // Twelve rows hold the ten that get filled, so nothing scrolls away before the cells are read.
    open(40, 12);
    for (const std::vector<std::string>& groups : steps) {
      std::string bytes;
      for (const std::string& g : groups) {
        switch (feed) {
          case Feed::EachAttribute: {
            const auto [params, colons] = sgrParams(g);
            // This feed skips the escape bytes: the group is parsed here and its attributes go to
            // the handler one at a time, which makes it the reference for the other three. The
            // parser reads from params, which therefore has to outlive it.
            sgr::Parser parser(params, colons);
            while (const std::optional<sgr::Attribute> attribute = parser.next()) {
              TerminalHandle::from(term_)->handler().setAttribute(*attribute);
            }
            break;
          }
          case Feed::SequencePerWrite: write("\x1b[" + g + "m"); break;
          case Feed::SequencesInOneWrite: bytes += "\x1b[" + g + "m"; break;
          // Groups are joined by semicolons into a single sequence: "1" and "4:3" become ESC [
          // 1;4:3 m. The opening is added only while the string is empty, and the closing m comes
          // after the loop.
          case Feed::OneSequence: bytes += (bytes.empty() ? "\x1b[" : ";") + g; break;
        }
      }
      if (feed == Feed::OneSequence) bytes += "m";
      // For the first two feeds the string is still empty here, so the letter is written alone.
      // For the others the attributes and the letter arrive in the same write.
      write(bytes + "x");
    }
    Outcome outcome;
    for (uint16_t y = 0; y < 10; ++y) {
      for (uint16_t x = 0; x < 40; ++x) outcome.cells.push_back(styleAt(x, y));
    }
    // A write that ends in SGR leaves the cursor style registered.
    write("\x1b[1m\x1b[38;5;3m");
    outcome.cursor = cursor().style;
    const Page& page = screen().pages().pin(Point{PointTag::Active, cursor().x, cursor().y})->node->page;
    // The id the cursor holds must lead to the cursor's own style in the page it stands on;
    // matching cells alone would not show a stale id.
    EXPECT_EQ(page.styles.get(page.memory, cursor().style_id), outcome.cursor);
    // The count catches what the visible styles cannot, such as an intermediate style that was
    // registered and never released.
    outcome.living = page.styles.living();
    return outcome;
  };
  const Outcome expected = run(Feed::EachAttribute);
  for (const Feed feed : {Feed::SequencePerWrite, Feed::SequencesInOneWrite, Feed::OneSequence}) {
    const Outcome outcome = run(feed);
    const int form = static_cast<int>(feed);
    EXPECT_EQ(outcome.cursor, expected.cursor) << form;
    EXPECT_EQ(outcome.living, expected.living) << form;
    for (size_t i = 0; i < expected.cells.size(); ++i) {
      EXPECT_EQ(outcome.cells[i], expected.cells[i]) << form << " cell " << i;
    }
  }
}

TEST_F(CsiTest, MarginsAndCursorSave) {
  // Parameters count from 1 and the region is stored from 0, so rows 3 to 5 become 2 to 4. The
  // bare form returns to the full 24 rows.
  write("\x1b[3;5r");
  EXPECT_EQ(terminal().scrolling_region.top, 2);
  EXPECT_EQ(terminal().scrolling_region.bottom, 4);
  write("\x1b[r");
  EXPECT_EQ(terminal().scrolling_region.bottom, 23);

  // While mode 69 is off, a bare CSI s saves the cursor. The move home in between shows that the
  // position comes from the restore, which a stray parameter, as in 5u below, does not prevent.
  write("\x1b[4;6H\x1b[s\x1b[H\x1b[u");
  EXPECT_EQ(cursor().x, 5);
  EXPECT_EQ(cursor().y, 3);
  write("\x1b[H\x1b[5u");
  EXPECT_EQ(cursor().x, 5);

  write("\x1b[10;20s");  // ignored without mode 69
  EXPECT_EQ(terminal().scrolling_region.left, 0);
  write("\x1b[?69h\x1b[10;20s");
  EXPECT_EQ(terminal().scrolling_region.left, 9);
  EXPECT_EQ(terminal().scrolling_region.right, 19);
  // With mode 69 on, the same bare CSI s is a margin command: it widens the margins back to the
  // full 80 columns and homes the cursor, which was just moved away to make that visible.
  write("\x1b[4;6H\x1b[s");
  EXPECT_EQ(terminal().scrolling_region.left, 0);
  EXPECT_EQ(terminal().scrolling_region.right, 79);
  EXPECT_EQ(cursor().x, 0);
  EXPECT_EQ(cursor().y, 0);
}

}  // namespace
}  // namespace tvt::testing
