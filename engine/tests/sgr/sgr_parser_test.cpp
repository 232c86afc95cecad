/*
 * Checks which attributes the SGR parser yields for a parameter list, and in what order. Table
 * rows give a text and the expected sequence in a short readable form; the text is split into
 * values and a colon mask, decoded to the end, and each attribute is turned into a string. Further
 * tests look at exhaustion and reset, the lists an unknown attribute carries, and the limit on
 * colon marks. The last one feeds raw escape sequences through the VT parser, so the hand-built
 * lists are not the only source of input.
 */
#include "sgr/parser.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "parser/parser.h"
#include "sgr_test_params.h"

namespace {

using tvt::sgr::Attribute;
using tvt::sgr::AttributeTag;
using tvt::sgr::Parser;

// Values are joined by commas whatever separators they had, so an expected unknown[1,2] may stem
// from 1:2.
std::string listOf(std::span<const uint16_t> values) {
  std::string out;
  for (const uint16_t v : values) out += (out.empty() ? "" : ",") + std::to_string(v);
  return out;
}

// A short readable form, so a table row shows the whole expected sequence.
std::string describe(const Attribute& a) {
  using T = AttributeTag;
  const std::string palette = "(" + std::to_string(a.palette) + ")";
  const std::string rgb = "(" + std::to_string(a.rgb.r) + "," + std::to_string(a.rgb.g) + "," +
                          std::to_string(a.rgb.b) + ")";
  // There is no default case, so a compiler that warns about unhandled enumerators points out a
  // new tag; the return after the switch covers values outside the list.
  switch (a.tag) {
    case T::Unset: return "unset";
    // Only the partial list is printed; the full one has its own test below.
    case T::Unknown: return "unknown[" + listOf(a.unknown.partial) + "]";
    case T::Bold: return "bold";
    case T::ResetBold: return "reset_bold";
    case T::Italic: return "italic";
    case T::ResetItalic: return "reset_italic";
    case T::Faint: return "faint";
    case T::Underline: return "underline(" + std::to_string(static_cast<int>(a.underline)) + ")";
    case T::UnderlineColor: return "underline_color" + rgb;
    case T::UnderlineColor256: return "underline_color_256" + palette;
    case T::ResetUnderlineColor: return "reset_underline_color";
    case T::Overline: return "overline";
    case T::ResetOverline: return "reset_overline";
    case T::Blink: return "blink";
    case T::ResetBlink: return "reset_blink";
    case T::Inverse: return "inverse";
    case T::ResetInverse: return "reset_inverse";
    case T::Invisible: return "invisible";
    case T::ResetInvisible: return "reset_invisible";
    case T::Strikethrough: return "strikethrough";
    case T::ResetStrikethrough: return "reset_strikethrough";
    case T::DirectColorFg: return "direct_color_fg" + rgb;
    case T::DirectColorBg: return "direct_color_bg" + rgb;
    case T::Bg8: return "bg_8" + palette;
    case T::Fg8: return "fg_8" + palette;
    case T::ResetFg: return "reset_fg";
    case T::ResetBg: return "reset_bg";
    case T::BrightBg8: return "bright_bg_8" + palette;
    case T::BrightFg8: return "bright_fg_8" + palette;
    case T::Bg256: return "bg_256" + palette;
    case T::Fg256: return "fg_256" + palette;
  }
  return "tag " + std::to_string(static_cast<int>(a.tag));
}

// The parser refers to the values in params, so they must live through the loop. A temporary
// argument does, as it lasts until the end of the calling expression.
std::vector<std::string> decodeAll(const tvt::testing::SgrParams& params) {
  Parser parser(params.values, params.colons);
  std::vector<std::string> out;
  while (const auto a = parser.next()) out.push_back(describe(*a));
  return out;
}

struct Case {
  const char* params;
  std::vector<std::string> expected;
};

// Names each table row after its parameter text.
void PrintTo(const Case& c, std::ostream* os) { *os << "params " << c.params; }

class SgrDecode : public ::testing::TestWithParam<Case> {};

TEST_P(SgrDecode, YieldsTheAttributeSequence) {
  EXPECT_EQ(decodeAll(tvt::testing::parseSgrParams(GetParam().params)), GetParam().expected)
      << "params " << GetParam().params;
}

// Repeated codes are not merged: 0;0 gives two unsets. 5 and 6 both mean blink. The number after
// underline is its kind, with 0 for off, 1 for single and 2 for double. Plain colours map to 0 to
// 7 and bright ones to 8 to 15, so 107 gives 107 - 100 + 8 = 15.
INSTANTIATE_TEST_SUITE_P(
    PlainCodes, SgrDecode,
    ::testing::Values(
        Case{"", {"unset"}}, Case{"0", {"unset"}}, Case{"0;0", {"unset", "unset"}},
        Case{"1;2;3;4;5;6;7;8;9",
             {"bold", "faint", "italic", "underline(1)", "blink", "blink", "inverse", "invisible",
              "strikethrough"}},
        Case{"21;22;23;24;25;27;28;29",
             {"underline(2)", "reset_bold", "reset_italic", "underline(0)", "reset_blink",
              "reset_inverse", "reset_invisible", "reset_strikethrough"}},
        Case{"30;37;39;40;47;49", {"fg_8(0)", "fg_8(7)", "reset_fg", "bg_8(0)", "bg_8(7)", "reset_bg"}},
        Case{"90;97;100;107",
             {"bright_fg_8(8)", "bright_fg_8(15)", "bright_bg_8(8)", "bright_bg_8(15)"}},
        Case{"53;55;59", {"overline", "reset_overline", "reset_underline_color"}}));

// Without colons, an unknown code reports everything from itself to the end of the list, yet only
// that one value is consumed. So 54;56;57 gives three ever shorter lists. 89, 98, 99 and 108 sit
// just outside the bright colour ranges.
INSTANTIATE_TEST_SUITE_P(
    UnknownCodes, SgrDecode,
    ::testing::Values(Case{"26", {"unknown[26]"}}, Case{"51;1", {"unknown[51,1]", "bold"}},
                      Case{"10;20", {"unknown[10,20]", "unknown[20]"}},
                      Case{"54;56;57", {"unknown[54,56,57]", "unknown[56,57]", "unknown[57]"}},
                      Case{"60;89;98;99", {"unknown[60,89,98,99]", "unknown[89,98,99]",
                                           "unknown[98,99]", "unknown[99]"}},
                      Case{"108;65535", {"unknown[108,65535]", "unknown[65535]"}}));

// A colon binds values into one group, and a group that is not understood is skipped whole: in
// 1:2;3 the 2 never becomes faint. What is reported differs, though. 1:2;3 lists just the group,
// while 4:1:2;1 lists the rest of the whole list. An underline kind past the known ones, as in
// 4:7, falls back to single, and a colon with nothing after it makes 4 unknown.
INSTANTIATE_TEST_SUITE_P(
    ColonGroups, SgrDecode,
    ::testing::Values(
        Case{"4:3", {"underline(3)"}}, Case{"4:0", {"underline(0)"}},
        Case{"4:5", {"underline(5)"}}, Case{"4:7", {"underline(1)"}}, Case{"4:", {"unknown[4]"}},
        Case{"4:1:2;1", {"unknown[4,1,2,1]", "bold"}},
        Case{"4:3;1", {"underline(3)", "bold"}},
        Case{"1:2;3", {"unknown[1,2]", "italic"}},
        Case{"1:2:3:4;3", {"unknown[1,2,3,4]", "italic"}},
        Case{"1:", {"unknown[1]"}},
        Case{"0:1;7", {"unknown[0,1]", "inverse"}}));

// The colon form may carry one extra value between the 2 and the channels, which is skipped:
// 38:2:0:10:20:30 and 38:2:10:20:30 give the same colour. The semicolon form has no such slot, so
// a sixth value is the next code. Channels keep their low eight bits, turning 256, 257 and 511
// into 0, 1 and 255. What follows the 38 picks the form, so colons further on in 38;2;1:2:3 do not
// matter.
INSTANTIATE_TEST_SUITE_P(
    ExtendedColors, SgrDecode,
    ::testing::Values(
        Case{"38;5;300", {"fg_256(44)"}}, Case{"48;5;17", {"bg_256(17)"}},
        Case{"58;5;9", {"underline_color_256(9)"}}, Case{"38:5:200", {"fg_256(200)"}},
        Case{"38;2;10;20;30", {"direct_color_fg(10,20,30)"}},
        Case{"38:2:10:20:30", {"direct_color_fg(10,20,30)"}},
        Case{"38:2:0:10:20:30", {"direct_color_fg(10,20,30)"}},
        Case{"48:2:1:10:20:30;1", {"direct_color_bg(10,20,30)", "bold"}},
        Case{"58;2;256;257;511", {"underline_color(0,1,255)"}},
        Case{"38;2;10;20;30;1", {"direct_color_fg(10,20,30)", "bold"}},
        Case{"38;2;1:2:3", {"direct_color_fg(1,2,3)"}}));

// How much is skipped depends on the fault. When the list ends too early, only the introducer
// goes: 38;2;1;2 continues with 2, 1, 2 as faint, bold, faint, and the rest of 48:2:1:2 is read as
// a new group, 2:1:2. When there are enough values but the colon count is wrong, as in
// 58:2:1:2;3;4, the whole group goes and decoding resumes at 3.
INSTANTIATE_TEST_SUITE_P(
    MalformedExtendedColors, SgrDecode,
    ::testing::Values(
        Case{"38", {"unknown[38]"}}, Case{"38;5", {"unknown[38,5]", "blink"}},
        Case{"38;7", {"unknown[38,7]", "inverse"}},
        Case{"38;2;1;2", {"unknown[38,2,1,2]", "faint", "bold", "faint"}},
        Case{"48:2:1:2", {"unknown[48,2,1,2]", "unknown[2,1,2]"}},
        Case{"38:2:1:2:3:4:5:6;1", {"unknown[38,2,1,2,3,4,5,6,1]", "bold"}},
        Case{"58:2:1:2;3;4", {"unknown[58,2,1,2,3,4]", "italic", "underline(1)"}},
        Case{"38:", {"unknown[38]"}}));

// Calling next() past the end is harmless and keeps returning nothing; only reset() goes back to
// the first value.
TEST(SgrParser, StaysExhaustedUntilReset) {
  const auto params = tvt::testing::parseSgrParams("1;3");
  Parser parser(params.values, params.colons);
  ASSERT_TRUE(parser.next());
  ASSERT_TRUE(parser.next());
  EXPECT_FALSE(parser.next());
  EXPECT_FALSE(parser.next());
  parser.reset();
  const auto again = parser.next();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->tag, AttributeTag::Bold);
}

TEST(SgrParser, UnknownCarriesTheWholeList) {
  const auto params = tvt::testing::parseSgrParams("1;51;3");
  Parser parser(params.values, params.colons);
  // Skips the bold, so the unknown code is not at the start and the full list must reach back
  // before it.
  parser.next();
  const auto unknown = parser.next();
  ASSERT_TRUE(unknown);
  ASSERT_EQ(unknown->tag, AttributeTag::Unknown);
  EXPECT_EQ(listOf(unknown->unknown.full), "1,51,3");
  // The span points into the caller's own storage, so an unknown attribute must not be used after
  // those values are gone.
  EXPECT_EQ(unknown->unknown.full.data(), params.values.data());
}

// Marks past the 24th parameter do not exist: the 25th is always read as
// followed by ';', so 4 there is a plain single underline.
TEST(SgrParser, ParametersPastTheTwentyFourthHaveNoColon) {
  std::vector<uint16_t> values(24, 1);
  values.push_back(4);
  values.push_back(3);
  // Bit 24 claims a colon after the 4 at index 24. If it were honoured, 4 and 3 would merge into
  // one curly underline instead of giving two attributes.
  Parser parser(values, uint32_t{1} << 24);
  std::vector<std::string> got;
  while (const auto a = parser.next()) got.push_back(describe(*a));
  // Guards the size() - 2 index below, which would wrap around on a shorter result.
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[got.size() - 2], "underline(1)");
  EXPECT_EQ(got.back(), "italic");
}

// The list as the VT parser hands it over for a real CSI m.
std::vector<std::string> decodeSequence(std::string_view bytes) {
  tvt::Parser vt;
  std::vector<uint16_t> params;
  uint32_t colons = 0;
  for (const char byte : bytes) {
    for (const auto& action : vt.next(static_cast<uint8_t>(byte))) {
      // A byte can yield several action slots, some of them empty; only the finished CSI sequence
      // carries parameters.
      if (!action || action->tag != tvt::Parser::Action::Tag::csi_dispatch) continue;
      // Copied into a local vector so that the values outlive the action they came from.
      params.assign(action->csi_dispatch.params.begin(), action->csi_dispatch.params.end());
      colons = action->csi_dispatch.params_sep.mask;
    }
  }
  Parser parser(params, colons);
  std::vector<std::string> out;
  while (const auto a = parser.next()) out.push_back(describe(*a));
  return out;
}

TEST(SgrParser, DecodesWhatTheVtParserProduces) {
  EXPECT_EQ(decodeSequence("\x1b[m"), std::vector<std::string>{"unset"});
  EXPECT_EQ(decodeSequence("\x1b[4:1:2;1m"), (std::vector<std::string>{"unknown[4,1,2,1]", "bold"}));
  // The trailing colon marks the 4 without adding another value, the same result as the "4:" row
  // above.
  EXPECT_EQ(decodeSequence("\x1b[4:m"), std::vector<std::string>{"unknown[4]"});
  EXPECT_EQ(decodeSequence("\x1b[38:2:0:10:20:30;1m"),
            (std::vector<std::string>{"direct_color_fg(10,20,30)", "bold"}));
  EXPECT_EQ(decodeSequence("\x1b[38;5;300m"), std::vector<std::string>{"fg_256(44)"});
}

}  // namespace
