// The report encoders, paste encoding and the style helpers through their C
// entry points, with the too-small-buffer protocol.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tvt/tvt.h"

namespace {

// Encodes with a 64-byte buffer; the bytes written.
template <typename Encode>
std::string encoded(Encode&& encode) {
  // Large enough for the reports tested here, the longest being 19 bytes. The string is built from
  // len because the output is not treated as zero-terminated.
  uint8_t buf[64];
  size_t len = 0;
  EXPECT_EQ(encode(buf, sizeof(buf), &len), TVT_SUCCESS);
  return std::string(reinterpret_cast<const char*>(buf), len);
}

TEST(FocusEncodeTest, GainedAndLost) {
  EXPECT_EQ(encoded([](uint8_t* b, size_t c, size_t* l) { return tvt_focus_encode(TVT_FOCUS_GAINED, b, c, l); }),
            "\x1b[I");
  EXPECT_EQ(encoded([](uint8_t* b, size_t c, size_t* l) { return tvt_focus_encode(TVT_FOCUS_LOST, b, c, l); }),
            "\x1b[O");
  size_t len = 0;
  EXPECT_EQ(tvt_focus_encode(TVT_FOCUS_LOST, nullptr, 0, &len), TVT_OUT_OF_SPACE);
  EXPECT_EQ(len, 3u);
}

TEST(ModeReportEncodeTest, DecAndAnsiModes) {
  struct Case {
    TvtMode mode;
    TvtModeReportState state;
    const char* expected;
  };
  // A bare number is a DEC mode and gets the '?'. The ANSI bit removes it and is not part of the
  // printed number, so 4 with the bit set prints as 4.
  for (const Case c : {Case{2004, 1, "\x1b[?2004;1$y"}, Case{4 | TVT_MODE_ANSI_BIT, 2, "\x1b[4;2$y"},
                       Case{7777, 0, "\x1b[?7777;0$y"}, Case{25, 4, "\x1b[?25;4$y"}}) {
    EXPECT_EQ(encoded([&](uint8_t* b, size_t cap, size_t* l) { return tvt_mode_report_encode(c.mode, c.state, b, cap, l); }),
              c.expected);
  }
  size_t len = 0;
  uint8_t buf[64];
  EXPECT_EQ(tvt_mode_report_encode(2004, 5, buf, sizeof(buf), &len), TVT_INVALID_VALUE);
  // Too small for the 11 bytes of the 2004 report; len then gives the size needed, not the 4
  // available.
  EXPECT_EQ(tvt_mode_report_encode(2004, 1, buf, 4, &len), TVT_OUT_OF_SPACE);
  EXPECT_EQ(len, 11u);
}

TEST(SizeReportEncodeTest, EveryStyle) {
  const TvtSizeReportSize size{24, 80, 8, 16};
  struct Case {
    TvtSizeReportStyle style;
    const char* expected;
  };
  // The pixel sizes are derived: 24 rows of 16 px are 384 and 80 columns of 8 px are 640. Height
  // comes before width in each report, also for the cell size, 16;8.
  for (const Case c : {Case{TVT_SIZE_REPORT_MODE_2048, "\x1b[48;24;80;384;640t"},
                       Case{TVT_SIZE_REPORT_CSI_14_T, "\x1b[4;384;640t"}, Case{TVT_SIZE_REPORT_CSI_16_T, "\x1b[6;16;8t"},
                       Case{TVT_SIZE_REPORT_CSI_18_T, "\x1b[8;24;80t"}}) {
    EXPECT_EQ(encoded([&](uint8_t* b, size_t cap, size_t* l) { return tvt_size_report_encode(c.style, size, b, cap, l); }),
              c.expected);
  }
  size_t len = 0;
  EXPECT_EQ(tvt_size_report_encode(TVT_SIZE_REPORT_CSI_18_T, size, nullptr, 0, &len), TVT_OUT_OF_SPACE);
  EXPECT_EQ(len, 10u);
}

TEST(PasteTest, SafetyCheck) {
  struct Case {
    std::string text;
    bool safe;
  };
  // A line feed or the end marker 201~ makes the check fail; the start marker, a tab and a
  // carriage return do not.
  for (const Case& c : {Case{"ls", true}, Case{"ls\n", false}, Case{"", true}, Case{"a\x1b[201~b", false},
                        Case{"a\x1b[200~b", true}, Case{"tab\there\r", true}}) {
    EXPECT_EQ(tvt_paste_is_safe(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()), c.safe) << c.text;
  }
  EXPECT_TRUE(tvt_paste_is_safe(nullptr, 0));
}

// Takes the text by value because encoding rewrites it in place. The 12 extra bytes are the two
// 6-byte bracket markers.
std::string paste(std::string text, bool bracketed) {
  std::string out(text.size() + 12, '\0');
  size_t len = 0;
  EXPECT_EQ(tvt_paste_encode(reinterpret_cast<uint8_t*>(text.data()), text.size(), bracketed,
                             reinterpret_cast<uint8_t*>(out.data()), out.size(), &len),
            TVT_SUCCESS);
  out.resize(len);
  return out;
}

TEST(PasteTest, Encoding) {
  EXPECT_EQ(paste("a\nb", false), "a\rb");
  EXPECT_EQ(paste("a\nb", true), "\x1b[200~a\nb\x1b[201~");
  // The escape inside the text becomes a space, so the embedded marker is plain text and only the
  // one added at the end closes the paste.
  EXPECT_EQ(paste("x\x1b[201~rm", true), "\x1b[200~x [201~rm\x1b[201~");
  std::string controls;
  for (int byte : {0x00, 0x03, 0x04, 0x05, 0x08, 0x0F, 0x11, 0x12, 0x13, 0x15, 0x16, 0x17, 0x1A, 0x1B, 0x1C, 0x7F}) {
    controls.push_back(static_cast<char>(byte));
  }
  EXPECT_EQ(paste(controls, false), std::string(controls.size(), ' '));
  // Control bytes not in the list above, such as 0x01, and bytes from 0x80 up pass through
  // unchanged.
  EXPECT_EQ(paste("\t\r\x01\x80\xff", false), "\t\r\x01\x80\xff");
}

TEST(PasteTest, TooSmallBufferStillCleansTheText) {
  std::string text = "\x03x";
  uint8_t buf[3];
  size_t len = 0;
  // Only 1 byte is passed, so 1 + 12 = 13 bytes are needed and 3 are given. The caller's text is
  // altered although the call fails.
  EXPECT_EQ(tvt_paste_encode(reinterpret_cast<uint8_t*>(text.data()), 1, true, buf, sizeof(buf), &len),
            TVT_OUT_OF_SPACE);
  EXPECT_EQ(len, 13u);
  EXPECT_EQ(text, " x");
}

TEST(StyleHelpersTest, DefaultAndItsTest) {
  TvtStyle style;
  // Fills the struct with junk first, so a field that the default call left unset would show up in
  // the check.
  std::memset(&style, 0xAB, sizeof(style));
  tvt_style_default(&style);
  EXPECT_EQ(style.size, 72u);
  EXPECT_TRUE(tvt_style_is_default(&style));
  // The size field takes no part in the comparison.
  style.size = 0;
  EXPECT_TRUE(tvt_style_is_default(&style));
  TvtStyle changed = style;
  changed.overline = true;
  EXPECT_FALSE(tvt_style_is_default(&changed));
  changed = style;
  changed.underline = 1;
  EXPECT_FALSE(tvt_style_is_default(&changed));
  changed = style;
  // Only the tag changes here; that alone is enough to make the style differ from the default.
  changed.underline_color.tag = TVT_STYLE_COLOR_RGB;
  EXPECT_FALSE(tvt_style_is_default(&changed));
}

}  // namespace
