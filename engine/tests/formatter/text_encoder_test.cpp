// Code points and cells in plain text, VT and HTML.
#include <gtest/gtest.h>

#include <vector>

#include "formatter/encode.h"
#include "formatter/text_encoder.h"

namespace tvt::formatter {
namespace {

using tvt::testing::encode;

// Encodes code points one at a time, and rows of cells as runs of plain ASCII, and compares the
// bytes written. The helper stops at the first failed write and passes its error on. The run
// writer returns how many cells it took, and it ends early at a cell it cannot write as a single
// byte, leaving that cell to its caller.
std::string codepoints(Format format, std::u32string_view cps) {
  return encode([&](Sink& s) -> Expected<void, FormatError> {
    for (const char32_t cp : cps) {
      if (auto w = writeCodepoint(format, s, cp); !w) return w;
    }
    return {};
  });
}

struct CodepointCase {
  std::u32string_view cps;
  std::string_view html;
  std::string_view utf8;
};

// HTML escapes five ASCII characters by name or number and writes code points beyond ASCII as
// decimal references: U+00E9 is 233. Control characters and DEL pass through unchanged. Plain and
// VT both give UTF-8.
TEST(WriteCodepoint, HtmlEscapesAndUtf8) {
  const CodepointCase cases[] = {
      {U"a<b&\"c'd>", "a&lt;b&amp;&quot;c&#39;d&gt;", "a<b&\"c'd>"},
      {U"\u00e9", "&#233;", "\xc3\xa9"},
      {U"\U0001F600", "&#128512;", "\xf0\x9f\x98\x80"},
      {U"\u4e2d", "&#20013;", "\xe4\xb8\xad"},
      {U"\x7f~", "\x7f~", "\x7f~"},
      {U"\x01", "\x01", "\x01"},
  };
  for (const CodepointCase& c : cases) {
    EXPECT_EQ(codepoints(Format::Html, c.cps), c.html);
    EXPECT_EQ(codepoints(Format::Plain, c.cps), c.utf8);
    EXPECT_EQ(codepoints(Format::Vt, c.cps), c.utf8);
  }
}

TEST(WriteCodepoint, SurrogatesAndValuesPastUnicodeBecomeReplacement) {
  // The first and last surrogate, the first value past U+10FFFF and the largest value of 21 bits.
  // The expected bytes are U+FFFD in UTF-8.
  for (const uint32_t cp : {0xD800u, 0xDFFFu, 0x110000u, 0x1FFFFFu}) {
    EXPECT_EQ(encode([&](Sink& s) { return writeCodepoint(Format::Plain, s, cp); }), "\xef\xbf\xbd") << cp;
  }
}

}  // namespace
}  // namespace tvt::formatter

namespace tvt::formatter {
namespace {

std::vector<Cell> cellsOf(std::u32string_view cps) {
  std::vector<Cell> cells;
  for (const char32_t cp : cps) cells.push_back(Cell::withCodepoint(cp));
  return cells;
}

// When a space is not text it ends the run, so "abc def" gives 3 cells. The DEL literal is split
// because a \x escape would take the following "a" as another hex digit.
TEST(PlainAsciiRun, StopsAtTheFirstCellNeedingMoreThanOneByte) {
  const struct {
    std::u32string_view cps;
    bool space_is_text;
    std::string_view written;
  } cases[] = {
      {U"abc def\u00e9g", true, "abc def"},
      {U"abc def", false, "abc"},
      {U"\x7f" "a", true, ""},
      {U"", true, ""},
      {U"0123456789abcdefghij0123456789abcdefghij", true, "0123456789abcdefghij0123456789abcdefghij"},
  };
  for (const auto& c : cases) {
    const std::vector<Cell> cells = cellsOf(c.cps);
    size_t done = 0;
    EXPECT_EQ(tvt::testing::encode([&](Sink& s) -> Expected<void, FormatError> {
                const auto run = writePlainAsciiRun(s, cells, c.space_is_text);
                if (!run) return fail(run.error());
                // The callback can return only success or an error, so the count leaves through a
                // captured variable.
                done = *run;
                return {};
              }),
              c.written);
    // One byte per cell makes the cell count equal to the bytes written.
    EXPECT_EQ(done, c.written.size());
  }
}

TEST(PlainAsciiRun, WideAndBackgroundCellsEndTheRun) {
  std::vector<Cell> cells = cellsOf(U"ab");
  Cell wide = Cell::withCodepoint('c');
  wide.setWide(Wide::Wide);
  Cell background;
  background.setBgPalette(2);
  for (const Cell& stop : {wide, background}) {
    std::vector<Cell> row = cells;
    row.push_back(stop);
    // The "d" behind the stopping cell would show up if the run skipped that cell instead of
    // ending there.
    row.push_back(Cell::withCodepoint('d'));
    EXPECT_EQ(tvt::testing::encode([&](Sink& s) -> Expected<void, FormatError> {
                const auto run = writePlainAsciiRun(s, row, true);
                if (!run) return fail(run.error());
                return {};
              }),
              "ab");
  }
}

// The run fills what room the buffer has, then reports it full; a counting
// sink, which has no room at all, still counts every byte.
TEST(PlainAsciiRun, FullBufferAndCountingSink) {
  const std::vector<Cell> cells = cellsOf(U"abcdef");
  uint8_t buf[4];
  BufferSink small(buf, sizeof buf);
  const auto refused = writePlainAsciiRun(small, cells, true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), FormatError::OutOfSpace);
  // The refusal carries no cell count, so the sink's length is what tells how far the output got:
  // 4 of 6 cells.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf), small.length()), "abcd");
  CountingSink counter;
  const auto counted = writePlainAsciiRun(counter, cells, true);
  ASSERT_TRUE(counted);
  EXPECT_EQ(*counted, 6u);
  EXPECT_EQ(counter.counted(), 6u);
}

}  // namespace
}  // namespace tvt::formatter
