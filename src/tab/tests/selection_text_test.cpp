/*
 * Feeds terminal text to a real engine and compares what selection_text reads back for a range of
 * cells. Each case gets a fresh engine, so no screen carries over. The last argument of
 * selection_text is the column count, which matches the engine's width except in the test that
 * passes zero.
 */
#include "tab/selection_text.h"

#include <gtest/gtest.h>

#include "tab/tests/real_engine.h"

namespace tab {
namespace {

using testing::real_engine;
using testing::write_vt;

// Both ends are inclusive and count from zero: columns 2 to 5 of "abcdef" are "cdef".
struct Selection {
  std::uint16_t start_col;
  std::uint32_t start_row;
  std::uint16_t end_col;
  std::uint32_t end_row;
};

TEST(SelectionText, Table) {
  struct Case {
    const char* what;
    const char* screen;  // written to a fresh 8 × 4 terminal
    Selection selection;
    const char* expected;
  };
  // On 8 columns "abcdefghij" wraps after "h", and the two rows join without a line feed. The
  // clamped end row stops at row 3, so "ab" is followed by three empty rows and three line feeds.
  const Case cases[] = {
      {"one row, columns 2 to 5", "abcdef  ", {2, 0, 5, 0}, "cdef"},
      {"trailing blanks trimmed", "ab   ", {0, 0, 7, 0}, "ab"},
      {"start after end on one row", "abcdef", {5, 0, 2, 0}, ""},
      {"end column past the last", "abcdefgh", {6, 0, 200, 0}, "gh"},
      {"end row before start row", "ab", {0, 1, 7, 0}, ""},
      {"blank in the middle kept", "a  b", {0, 0, 7, 0}, "a  b"},
      {"hard line ends", "ab  \r\ncd", {0, 0, 7, 1}, "ab\ncd"},
      {"soft wrap joins rows untrimmed", "abcdefghij", {0, 0, 7, 1}, "abcdefghij"},
      {"three rows end without a line feed", "a\r\nb\r\nc", {0, 0, 7, 2}, "a\nb\nc"},
      {"wide character once", "\xe4\xb8\x96x", {0, 0, 7, 0}, "\xe4\xb8\x96x"},
      {"grapheme cluster whole", "e\xcc\x81", {0, 0, 7, 0}, "e\xcc\x81"},
      {"end row clamped to the screen", "ab", {0, 0, 7, 0xFFFFFFFF}, "ab\n\n\n"},
  };
  for (const Case& c : cases) {
    auto engine = real_engine(8, 4);
    write_vt(*engine, c.screen);
    const Selection& s = c.selection;
    EXPECT_EQ(selection_text(*engine, s.start_col, s.start_row, s.end_col, s.end_row, 8), c.expected) << c.what;
  }
}

TEST(SelectionText, ClusterLongerThanTheFirstBuffer) {
  auto engine = real_engine(4, 1);
  std::string cluster = "a";
  // One cell then holds 40 code points in 1 + 39 * 2 = 79 bytes, all of which must come back.
  for (int i = 0; i < 39; ++i) cluster += "\xcc\x81";
  write_vt(*engine, cluster);
  EXPECT_EQ(selection_text(*engine, 0, 0, 0, 0, 4), cluster);
}

TEST(SelectionText, NoColumnsGiveNothing) {
  auto engine = real_engine(4, 1);
  write_vt(*engine, "ab");
  EXPECT_EQ(selection_text(*engine, 0, 0, 3, 0, 0), "");
}

}  // namespace
}  // namespace tab
