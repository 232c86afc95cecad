// The bytes of mode reports and size reports, and their behaviour in a
// writer that is too small.
#include <gtest/gtest.h>

#include <string>

#include "terminal/mode_report.h"
#include "terminal/size_report.h"

namespace {

// An overflowed writer gives an empty string, so a partly written report cannot match an expected
// one.
std::string written(const uint8_t* buf, const tvt::fmt::BufferWriter& w) {
  return std::string(reinterpret_cast<const char*>(buf), w.overflowed() ? 0 : w.required());
}

TEST(ModeReport, Bytes) {
  struct Case {
    tvt::ModeTag tag;
    uint8_t state;
    const char* expected;
  };
  // A tag with kModeAnsiBit set is reported without the '?': 4 with the bit gives "[4;0$y" after
  // the ESC, plain 2048 gives "[?2048;2$y".
  for (Case c : {Case{1, 1, "\x1b[?1;1$y"}, Case{2048, 2, "\x1b[?2048;2$y"}, Case{4 | tvt::kModeAnsiBit, 0, "\x1b[4;0$y"},
                 Case{20 | tvt::kModeAnsiBit, 1, "\x1b[20;1$y"}}) {
    uint8_t buf[13];
    tvt::fmt::BufferWriter w(buf, sizeof(buf));
    // Skipping the first byte keeps the raw ESC out of the failure message.
    ASSERT_TRUE(tvt::ModeReport::encode(c.tag, c.state, w)) << c.expected + 1;
    EXPECT_EQ(written(buf, w), c.expected);
  }
}

TEST(ModeReport, FullWriterFails) {
  // The report for mode 2048 takes 11 bytes, so 8 run out partway.
  uint8_t buf[8];
  tvt::fmt::BufferWriter w(buf, sizeof(buf));
  EXPECT_FALSE(tvt::ModeReport::encode(2048, 1, w));
}

TEST(SizeReport, BytesOfEveryStyleWithWideProducts) {
  using Style = tvt::SizeReport::Style;
  struct Case {
    Style style;
    TvtSizeReportSize size;
    const char* expected;
  };
  // 65535 cells times 4294967295 pixels is 281470681677825, which a 32-bit product would wrap.
  const TvtSizeReportSize huge{65535, 65535, 4'294'967'295u, 4'294'967'295u};
  // Sizes list rows, columns, cell width, cell height, while reports put height first: 24 rows of
  // 18 make 432, then 80 columns of 9 make 720.
  for (Case c : {Case{Style::InBand, {24, 80, 9, 18}, "\x1b[48;24;80;432;720t"},
                 Case{Style::TextPixels, {24, 80, 9, 18}, "\x1b[4;432;720t"},
                 Case{Style::CellPixels, {24, 80, 9, 18}, "\x1b[6;18;9t"},
                 Case{Style::TextCells, {24, 80, 9, 18}, "\x1b[8;24;80t"},
                 Case{Style::InBand, huge, "\x1b[48;65535;65535;281470681677825;281470681677825t"},
                 Case{Style::TextPixels, huge, "\x1b[4;281470681677825;281470681677825t"}}) {
    uint8_t buf[64];
    tvt::fmt::BufferWriter w(buf, sizeof(buf));
    ASSERT_TRUE(tvt::SizeReport::encode(c.style, c.size, w)) << c.expected + 1;
    EXPECT_EQ(written(buf, w), c.expected);
  }
}

TEST(SizeReport, FullWriterFails) {
  // This in-band report needs 19 bytes.
  uint8_t buf[10];
  tvt::fmt::BufferWriter w(buf, sizeof(buf));
  EXPECT_FALSE(tvt::SizeReport::encode(tvt::SizeReport::Style::InBand, {24, 80, 9, 18}, w));
}

}  // namespace
