/*
 * Checks which bytes the encoder writes for a mouse event, depending on tracking mode, format,
 * surface size, padding and the last reported cell. Tests set options through the MouseFixture
 * helpers, encode one event at a time and compare the result with a literal. Options persist
 * within a test, so the order of the calls matters, above all once last-cell tracking is on,
 * because a reported event then changes what later motion produces. Where a setting or a position
 * is refused, LogCapture checks the log lines as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "input/key_encode.h"
#include "input/mouse_encode.h"
#include "support/log_capture.h"

namespace {

using tvt::testing::LogCapture;
using tvt::testing::visible;

constexpr TvtMouseAction kPress = TVT_MOUSE_ACTION_PRESS;
constexpr TvtMouseAction kRelease = TVT_MOUSE_ACTION_RELEASE;
constexpr TvtMouseAction kMotion = TVT_MOUSE_ACTION_MOTION;
// The fixture turns this into a cleared button, which is how motion with nothing held is
// expressed.
constexpr TvtMouseButton kNone = TVT_MOUSE_BUTTON_UNKNOWN;
constexpr TvtMouseButton kLeft = TVT_MOUSE_BUTTON_LEFT;

class MouseEncoder : public tvt::testing::MouseFixture {};

// The event kinds of the mode-by-format table, at pixel (25, 35) on a
// 100 x 100 surface of 10-pixel cells: cell (2, 3).
enum Kind { Press, Release, Drag, Motion, WheelCtrl, kKinds };

// The kinds share one position, so their expected reports differ only in the button code and, for
// SGR releases, the final letter.
void setKind(MouseEncoder& t, Kind kind) {
  switch (kind) {
    case Press:
      return t.setEvent(kPress, kLeft, 25, 35);
    case Release:
      return t.setEvent(kRelease, kLeft, 25, 35);
    case Drag:
      return t.setEvent(kMotion, kLeft, 25, 35);
    case Motion:
      return t.setEvent(kMotion, kNone, 25, 35);
    case WheelCtrl:
      return t.setEvent(kPress, TVT_MOUSE_BUTTON_FOUR, 25, 35, TVT_MODS_CTRL);
    default:
      return;
  }
}

// Which kinds each tracking mode reports.
const bool kReported[5][kKinds] = {
    /* NONE   */ {false, false, false, false, false},
    /* X10    */ {true, false, false, false, false},
    /* NORMAL */ {true, true, false, false, true},
    /* BUTTON */ {true, true, true, false, true},
    /* ANY    */ {true, true, true, true, true},
};

// What each format writes for each kind.
const char* const kWritten[5][kKinds] = {
    /* X10        */ {"\x1b[M #$", "\x1b[M##$", "\x1b[M@#$", "\x1b[MC#$", "\x1b[Mp#$"},
    /* UTF8       */ {"\x1b[M #$", "\x1b[M##$", "\x1b[M@#$", "\x1b[MC#$", "\x1b[Mp#$"},
    /* SGR        */
    {"\x1b[<0;3;4M", "\x1b[<0;3;4m", "\x1b[<32;3;4M", "\x1b[<35;3;4M", "\x1b[<80;3;4M"},
    /* URXVT      */
    {"\x1b[32;3;4M", "\x1b[35;3;4M", "\x1b[64;3;4M", "\x1b[67;3;4M", "\x1b[112;3;4M"},
    /* SGR_PIXELS */
    {"\x1b[<0;25;35M", "\x1b[<0;25;35m", "\x1b[<32;25;35M", "\x1b[<35;25;35M",
     "\x1b[<80;25;35M"},
};

// Runs all 125 combinations; the enum values double as indexes into both tables. The wheel with
// Ctrl, for instance, has code 64 + 16 = 80. SGR writes 80 as it is, URXVT writes 80 + 32 = 112,
// and X10 writes the byte 112, which is the letter p.
TEST_F(MouseEncoder, EveryTrackingModeInEveryFormat) {
  for (TvtMouseTracking tracking = TVT_MOUSE_TRACKING_NONE; tracking <= TVT_MOUSE_TRACKING_ANY;
       ++tracking) {
    for (TvtMouseFormat format = TVT_MOUSE_FORMAT_X10; format <= TVT_MOUSE_FORMAT_SGR_PIXELS;
         ++format) {
      setMode(tracking, format);
      setSize(100, 100, 10);
      for (int kind = 0; kind < kKinds; ++kind) {
        setKind(*this, static_cast<Kind>(kind));
        // A kind that the mode does not report must come out empty, whatever the format.
        std::string expected = kReported[tracking][kind] ? kWritten[format][kind] : "";
        EXPECT_EQ(visible(encode()), visible(expected))
            << "tracking " << tracking << " format " << format << " kind " << kind;
      }
    }
  }
}

// Buttons four to seven count up from 64, eight and nine from 128. Shift adds 4, Alt 8 and Ctrl
// 16, so the wheel with Ctrl is 64 + 16 = 80, while Super and Caps Lock add nothing. Action and
// position keep their defaults, a press at 0,0, which is why each report ends in 1;1M.
TEST_F(MouseEncoder, ButtonCodesAndModifiers) {
  setMode(TVT_MOUSE_TRACKING_ANY, TVT_MOUSE_FORMAT_SGR);
  const struct {
    TvtMouseButton button;
    TvtMods mods;
    const char* expected;
  } cases[] = {
      {TVT_MOUSE_BUTTON_LEFT, 0, "\x1b[<0;1;1M"},
      {TVT_MOUSE_BUTTON_MIDDLE, 0, "\x1b[<1;1;1M"},
      {TVT_MOUSE_BUTTON_RIGHT, 0, "\x1b[<2;1;1M"},
      {TVT_MOUSE_BUTTON_FOUR, 0, "\x1b[<64;1;1M"},
      {TVT_MOUSE_BUTTON_FIVE, 0, "\x1b[<65;1;1M"},
      {TVT_MOUSE_BUTTON_SIX, 0, "\x1b[<66;1;1M"},
      {TVT_MOUSE_BUTTON_SEVEN, 0, "\x1b[<67;1;1M"},
      {TVT_MOUSE_BUTTON_EIGHT, 0, "\x1b[<128;1;1M"},
      {TVT_MOUSE_BUTTON_NINE, 0, "\x1b[<129;1;1M"},
      {TVT_MOUSE_BUTTON_LEFT, TVT_MODS_SHIFT, "\x1b[<4;1;1M"},
      {TVT_MOUSE_BUTTON_LEFT, TVT_MODS_ALT, "\x1b[<8;1;1M"},
      {TVT_MOUSE_BUTTON_LEFT, TVT_MODS_CTRL, "\x1b[<16;1;1M"},
      {TVT_MOUSE_BUTTON_LEFT, TVT_MODS_SUPER | TVT_MODS_CAPS_LOCK, "\x1b[<0;1;1M"},
      {TVT_MOUSE_BUTTON_FOUR, TVT_MODS_CTRL, "\x1b[<80;1;1M"},
      {TVT_MOUSE_BUTTON_UNKNOWN, 0, ""},
      {10, 0, ""},
  };
  for (const auto& c : cases) {
    // Calls the setter directly instead of setEvent, so the unknown button is really stored rather
    // than cleared. Like the out-of-range 10, it yields no report.
    tvt_mouse_event_set_button(event_, c.button);
    tvt_mouse_event_set_mods(event_, c.mods);
    EXPECT_EQ(visible(encode()), visible(c.expected)) << c.button << " mods " << c.mods;
  }
}

// With modifiers the code would be 2 + 4 + 16 = 22; X10 tracking leaves the bare 2.
TEST_F(MouseEncoder, X10TrackingReportsNoModifiers) {
  setMode(TVT_MOUSE_TRACKING_X10, TVT_MOUSE_FORMAT_SGR);
  EXPECT_EQ(visible(encode(kPress, TVT_MOUSE_BUTTON_RIGHT, 0, 0, TVT_MODS_CTRL | TVT_MODS_SHIFT)),
            visible("\x1b[<2;1;1M"));
}

// The X10 format cannot say which button went up: it sends code 3, as 32 + 3 = 35, for the
// release. SGR keeps the button's own code and marks the release with a final m instead of M.
TEST_F(MouseEncoder, NormalReleaseInX10FormatIsButtonThree) {
  setMode(TVT_MOUSE_TRACKING_NORMAL, TVT_MOUSE_FORMAT_X10);
  EXPECT_EQ(encode(kRelease, kLeft, 0, 0), std::string("\x1b[M") + char(35) + char(33) + char(33));
  setMode(TVT_MOUSE_TRACKING_NORMAL, TVT_MOUSE_FORMAT_SGR);
  EXPECT_EQ(visible(encode(kPress, kLeft, 0, 0)), visible("\x1b[<0;1;1M"));
  EXPECT_EQ(visible(encode(kRelease, kLeft, 0, 0)), visible("\x1b[<0;1;1m"));
}

// Pixel 2225 is cell 222, sent as 222 + 33 = 255, the largest value a byte holds. Pixel 2235 is
// cell 223 and would need 256, so the event is dropped.
TEST_F(MouseEncoder, X10FormatStopsAt223WithAnInfoLine) {
  LogCapture log;
  setMode(TVT_MOUSE_TRACKING_NORMAL, TVT_MOUSE_FORMAT_X10);
  // Large enough to hold both positions, so that the format and not the surface edge causes the
  // refusal.
  setSize(3000, 3000, 10);
  EXPECT_EQ(visible(encode(kPress, kLeft, 2225, 0)),
            visible(std::string("\x1b[M ") + char(222 + 33) + char(33)));
  EXPECT_TRUE(log.pieces().empty());
  EXPECT_EQ(encode(kPress, kLeft, 2235, 0), "");
  EXPECT_EQ(encode(kPress, kLeft, 0, 2235), "");
  // One line for each dropped event, whether x or y was too large.
  ASSERT_EQ(log.pieces().size(), 2u);
  EXPECT_EQ(log.pieces()[0].level, TVT_LOG_LEVEL_INFO);
  EXPECT_EQ(log.pieces()[0].scope, "mouse_encode");
  EXPECT_EQ(log.pieces()[0].message, "X10 mouse format can only encode X/Y up to 223");
}

// The offset is the same 33 as in the X10 format, but the sum is written as a UTF-8 code point, so
// the limit of 223 does not apply.
TEST_F(MouseEncoder, Utf8FormatEncodesLargeCells) {
  setMode(TVT_MOUSE_TRACKING_NORMAL, TVT_MOUSE_FORMAT_UTF8);
  setSize(30000, 30000, 10);
  // Cell 300 is code point 333 (two bytes), cell 2100 is 2133 (three bytes).
  EXPECT_EQ(visible(encode(kPress, kLeft, 3005, 21005)), visible("\x1b[M \xc5\x8d\xe0\xa1\x95"));
}

// A press outside the surface is dropped even while a button is held. A release is always
// reported, with its cell clamped: 150,-20 becomes column 10, row 1. Motion outside is reported
// only while a button is held, clamped in the same way, so infinity lands in the last column. NaN
// has no cell to clamp to and gives nothing.
TEST_F(MouseEncoder, PositionsOutsideTheSurface) {
  setSize(100, 50, 10);
  const struct {
    TvtMouseTracking tracking;
    bool anyButtonPressed;
    TvtMouseAction action;
    float x, y;
    const char* expected;
  } cases[] = {
      {TVT_MOUSE_TRACKING_NORMAL, false, kPress, 100, 50, "\x1b[<0;10;5M"},  // edges included
      {TVT_MOUSE_TRACKING_NORMAL, false, kPress, 100.5f, 10, ""},
      {TVT_MOUSE_TRACKING_NORMAL, false, kPress, 10, 50.5f, ""},
      {TVT_MOUSE_TRACKING_NORMAL, false, kPress, -0.5f, 10, ""},
      {TVT_MOUSE_TRACKING_NORMAL, true, kPress, 150, 10, ""},
      {TVT_MOUSE_TRACKING_NORMAL, false, kRelease, 150, -20, "\x1b[<0;10;1m"},
      {TVT_MOUSE_TRACKING_BUTTON, false, kMotion, 150, 10, ""},
      {TVT_MOUSE_TRACKING_BUTTON, true, kMotion, 150, 10, "\x1b[<32;10;2M"},
      {TVT_MOUSE_TRACKING_ANY, true, kMotion, -40, -40, "\x1b[<32;1;1M"},
      {TVT_MOUSE_TRACKING_ANY, true, kMotion, INFINITY, 10, "\x1b[<32;10;2M"},
      {TVT_MOUSE_TRACKING_ANY, true, kMotion, NAN, 10, ""},
  };
  for (const auto& c : cases) {
    setMode(c.tracking, TVT_MOUSE_FORMAT_SGR);
    // Set for each row, because the option would otherwise persist from the row before.
    setBool(TVT_MOUSE_ENCODER_OPT_ANY_BUTTON_PRESSED, c.anyButtonPressed);
    // The left button is passed in every row, so for motion outside the surface it is the option,
    // not the event's own button, that decides.
    EXPECT_EQ(visible(encode(c.action, kLeft, c.x, c.y)), visible(c.expected))
        << c.tracking << " " << c.x << "," << c.y;
  }
}

// Padding is subtracted before the division into cells, and the result is clamped to the usable
// grid.
TEST_F(MouseEncoder, PaddingShiftsCellsAndPixels) {
  setMode(TVT_MOUSE_TRACKING_ANY, TVT_MOUSE_FORMAT_SGR);
  setSize(100, 100, 10, /*top*/ 5, /*bottom*/ 5, /*right*/ 8, /*left*/ 12);
  // 80 usable pixels across: 8 columns; 90 down: 9 rows.
  EXPECT_EQ(visible(encode(kPress, kLeft, 12, 5)), visible("\x1b[<0;1;1M"));
  // (22 - 12) / 10 and (15 - 5) / 10 are both 1, which is sent as 2.
  EXPECT_EQ(visible(encode(kPress, kLeft, 22, 15)), visible("\x1b[<0;2;2M"));
  // Inside the top left padding, so both coordinates clamp to the first cell.
  EXPECT_EQ(visible(encode(kPress, kLeft, 5, 2)), visible("\x1b[<0;1;1M"));
  // 99 - 12 = 87 would be the ninth column, but there are only eight; 99 - 5 = 94 would be the
  // tenth row of nine.
  EXPECT_EQ(visible(encode(kPress, kLeft, 99, 99)), visible("\x1b[<0;8;9M"));
  setMode(TVT_MOUSE_TRACKING_ANY, TVT_MOUSE_FORMAT_SGR_PIXELS);
  // Pixel reports are not clamped but rounded: 22.5 - 12 = 10.5 becomes 11, and 15.4 - 5 = 10.4
  // becomes 10.
  EXPECT_EQ(visible(encode(kPress, kLeft, 22.5f, 15.4f)), visible("\x1b[<0;11;10M"));
  // Both differences are -0.5 and round away from zero to -1.
  EXPECT_EQ(visible(encode(kPress, kLeft, 11.5f, 4.5f)), visible("\x1b[<0;-1;-1M"));
  // The next position is left of the surface, where motion is reported only with this option on.
  setBool(TVT_MOUSE_ENCODER_OPT_ANY_BUTTON_PRESSED, true);
  EXPECT_EQ(visible(encode(kMotion, kLeft, -20, 0)), visible("\x1b[<32;-32;-5M"));
}

// The padding adds up to 30 pixels on a surface of 20, so no usable area is left; the position
// must still resolve to the first cell.
TEST_F(MouseEncoder, PaddingLargerThanTheSurfaceLeavesCellZero) {
  setMode(TVT_MOUSE_TRACKING_NORMAL, TVT_MOUSE_FORMAT_SGR);
  setSize(20, 20, 10, 15, 15, 15, 15);
  EXPECT_EQ(visible(encode(kPress, kLeft, 19, 19)), visible("\x1b[<0;1;1M"));
}

// With the option on, motion is reported only when its cell differs from the last one reported.
// Cells are 10 pixels wide, so 11 and 19 share a cell and 21 starts the next.
TEST_F(MouseEncoder, LastCellSuppressesMotionWithinOneCell) {
  setMode(TVT_MOUSE_TRACKING_ANY, TVT_MOUSE_FORMAT_SGR);
  setSize(100, 100, 10);
  setBool(TVT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL, true);
  EXPECT_EQ(visible(encode(kMotion, kNone, 11, 11)), visible("\x1b[<35;2;2M"));
  EXPECT_EQ(encode(kMotion, kNone, 19, 19), "");
  EXPECT_EQ(visible(encode(kPress, kLeft, 19, 19)), visible("\x1b[<0;2;2M"));  // not motion
  // The button now differs from the first motion, but the cell is the same, and that alone
  // decides.
  EXPECT_EQ(encode(kMotion, kLeft, 15, 15), "");
  EXPECT_EQ(visible(encode(kMotion, kLeft, 21, 15)), visible("\x1b[<32;3;2M"));

  // Reset forgets the cell but keeps mode and size, as the unchanged form of the next report
  // shows.
  tvt_mouse_encoder_reset(encoder_);
  EXPECT_EQ(visible(encode(kMotion, kLeft, 21, 15)), visible("\x1b[<32;3;2M"));
  setBool(TVT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL, false);
  EXPECT_EQ(visible(encode(kMotion, kLeft, 21, 15)), visible("\x1b[<32;3;2M"));
  // With the option off, the same motion is reported each time.
  EXPECT_EQ(visible(encode(kMotion, kLeft, 21, 15)), visible("\x1b[<32;3;2M"));
}

// Pixels 11 and 12 lie in one cell, so a cell format would drop the second motion. Pixel reports
// differ within a cell and are not held back.
TEST_F(MouseEncoder, SgrPixelsReportsEveryMotion) {
  setMode(TVT_MOUSE_TRACKING_ANY, TVT_MOUSE_FORMAT_SGR_PIXELS);
  setSize(100, 100, 10);
  setBool(TVT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL, true);
  EXPECT_EQ(visible(encode(kMotion, kNone, 11, 11)), visible("\x1b[<35;11;11M"));
  EXPECT_EQ(visible(encode(kMotion, kNone, 12, 11)), visible("\x1b[<35;12;11M"));
}

// Each of these forgets the last reported cell, so the same motion is
// reported again.
TEST_F(MouseEncoder, ChangesThatForgetTheLastCell) {
  // The first two change tracking or format alone. The third sets the very size already in force,
  // so setting a size forgets the cell even when nothing changes.
  const std::function<void(MouseEncoder&)> changes[] = {
      [](MouseEncoder& t) { t.setMode(TVT_MOUSE_TRACKING_BUTTON, TVT_MOUSE_FORMAT_SGR); },
      [](MouseEncoder& t) { t.setMode(TVT_MOUSE_TRACKING_ANY, TVT_MOUSE_FORMAT_URXVT); },
      [](MouseEncoder& t) { t.setSize(100, 100, 10); },
      [](MouseEncoder& t) { tvt_mouse_encoder_reset(t.encoder_); },
      [](MouseEncoder& t) {
        t.setBool(TVT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL, false);
        t.setBool(TVT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL, true);
      },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    setMode(TVT_MOUSE_TRACKING_ANY, TVT_MOUSE_FORMAT_SGR);
    // This also drops the cell left by the previous round, which ended with a report of the same
    // motion; without it the first assertion below could fail.
    setSize(100, 100, 10);
    setBool(TVT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL, true);
    ASSERT_NE(encode(kMotion, kLeft, 15, 15), "");
    // Proves that the motion is being held back before the change; otherwise the last check would
    // show nothing.
    ASSERT_EQ(encode(kMotion, kLeft, 15, 15), "");
    changes[i](*this);
    EXPECT_NE(encode(kMotion, kLeft, 15, 15), "") << "change " << i;
  }
}

// The counterpart of the test above: values equal to the current ones must not forget the cell. No
// size is set, because that would forget it in any case.
TEST_F(MouseEncoder, SettingTheSameModeKeepsTheLastCell) {
  setMode(TVT_MOUSE_TRACKING_ANY, TVT_MOUSE_FORMAT_SGR);
  setBool(TVT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL, true);
  ASSERT_NE(encode(kMotion, kLeft, 0, 0), "");
  setMode(TVT_MOUSE_TRACKING_ANY, TVT_MOUSE_FORMAT_SGR);
  setBool(TVT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL, true);
  EXPECT_EQ(encode(kMotion, kLeft, 0, 0), "");
}

TEST_F(MouseEncoder, OutOfSpaceLeavesTheLastCell) {
  setMode(TVT_MOUSE_TRACKING_ANY, TVT_MOUSE_FORMAT_SGR);
  setSize(100, 100, 10);
  setBool(TVT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL, true);
  setEvent(kMotion, kLeft, 15, 15);
  uint8_t buf[16] = {};
  size_t len = 0;
  // Only 3 bytes are offered, but the reported length is the full 10 of the sequence checked
  // below.
  EXPECT_EQ(tvt_mouse_encoder_encode(encoder_, event_, buf, 3, &len), TVT_OUT_OF_SPACE);
  EXPECT_EQ(len, 10u);
  // The first byte past the given capacity must be untouched.
  EXPECT_EQ(buf[3], 0);
  // Had the failed call recorded the cell, this one would have nothing to report. The capacity is
  // passed by value, so len can also receive the result.
  EXPECT_EQ(tvt_mouse_encoder_encode(encoder_, event_, buf, len, &len), TVT_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), len), "\x1b[<32;2;2M");
  // The successful call did record the cell, so the same motion is now held back.
  EXPECT_EQ(encode(), "");
}

// Each refused record describes a much larger surface with 1-pixel cells. If one were taken even
// in part, the press at 55,55 would not come out as cell 6;6.
TEST_F(MouseEncoder, SizeRecordsThatAreRefused) {
  LogCapture log;
  setMode(TVT_MOUSE_TRACKING_NORMAL, TVT_MOUSE_FORMAT_SGR);
  setSize(100, 100, 10);

  // One byte short of the full 40.
  TvtMouseEncoderSize small{39, 1000, 1000, 1, 1, 0, 0, 0, 0};
  tvt_mouse_encoder_setopt(encoder_, TVT_MOUSE_ENCODER_OPT_SIZE, &small);
  TvtMouseEncoderSize zeroWidth{sizeof(TvtMouseEncoderSize), 1000, 1000, 0, 1, 0, 0, 0, 0};
  tvt_mouse_encoder_setopt(encoder_, TVT_MOUSE_ENCODER_OPT_SIZE, &zeroWidth);
  TvtMouseEncoderSize zeroHeight{sizeof(TvtMouseEncoderSize), 1000, 1000, 1, 0, 0, 0, 0, 0};
  tvt_mouse_encoder_setopt(encoder_, TVT_MOUSE_ENCODER_OPT_SIZE, &zeroHeight);

  ASSERT_EQ(log.pieces().size(), 3u);
  for (const auto& p : log.pieces()) {
    EXPECT_EQ(p.level, TVT_LOG_LEVEL_WARNING);
    EXPECT_EQ(p.scope, "mouse_encode");
  }
  EXPECT_EQ(log.pieces()[0].message, "setopt size struct too small size=39 expected>=40");
  EXPECT_EQ(log.pieces()[1].message,
            "setopt invalid size values (cell width and height must be non-zero)");
  EXPECT_EQ(log.pieces()[2].message, log.pieces()[1].message);
  // The 10-pixel cells are still in force.
  EXPECT_EQ(visible(encode(kPress, kLeft, 55, 55)), visible("\x1b[<0;6;6M"));
}

// Each setMode call makes two settings, so the two calls log four lines, tracking before format.
// The valid modes set first must stay in force.
TEST_F(MouseEncoder, OutOfRangeModesAreRefused) {
  LogCapture log;
  setMode(TVT_MOUSE_TRACKING_NORMAL, TVT_MOUSE_FORMAT_SGR);
  setMode(5, 5);
  setMode(-1, -1);
  EXPECT_EQ(log.pieces().size(), 4u);
  EXPECT_EQ(log.pieces()[0].message, "setopt invalid event value=5");
  EXPECT_EQ(log.pieces()[1].message, "setopt invalid format value=5");
  EXPECT_EQ(visible(encode(kPress, kLeft, 0, 0)), visible("\x1b[<0;1;1M"));
}

// Even the mode that reports the most gives nothing for an action other than press, release or
// motion, and the call still succeeds.
TEST_F(MouseEncoder, UnknownActionsAreNotReported) {
  setMode(TVT_MOUSE_TRACKING_ANY, TVT_MOUSE_FORMAT_SGR);
  EXPECT_EQ(encode(3, kLeft, 0, 0), "");
}

}  // namespace
