// A fresh terminal whose scrollback fills for the first time with output rich
// in side data: pages grow their budgets, the grown ones are kept or dropped,
// and the page memory the screen holds never goes past its scrollback limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "screen_fixture.h"
#include "stream_fixture.h"

namespace tvt::testing {
namespace {

constexpr uint64_t kLimit = 6'000'000;

std::string graphemeLine(int) {
  static const char* const kClusters[] = {
      "e\xcc\x81", "a\xcc\x88\xcc\xa3",
      "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7",  // family
      "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa",                                          // flag
      "\xe4\xb8\xad", "n\xcc\x83",
  };
  std::string line;
  for (int i = 0; i < 40; ++i) line += kClusters[i % 6];
  return line + "\r\n";
}

// Every cell its own colour, and no colour twice on a page.
std::string truecolourLine(int n) {
  std::string line;
  for (int x = 0; x < 20; ++x) {
    const int c = n * 20 + x;
    line += "\x1b[38;2;" + std::to_string(c & 255) + ";" + std::to_string((c >> 8) & 255) + ";" +
            std::to_string((c >> 16) & 255) + "mx";
  }
  return line + "\x1b[0m\r\n";
}

std::string linkLine(int n) {
  std::string line;
  for (int x = 0; x < 10; ++x) {
    line += "\x1b]8;;file:///home/user/" + std::to_string(n * 10 + x) + "\x1b\\link \x1b]8;;\x1b\\";
  }
  return line + "\r\n";
}

std::string plainLine(int n) { return "line " + std::to_string(n) + " of plain output\r\n"; }

struct FillCase {
  const char* name;
  std::string (*line)(int n);
  int lines;
};

class ScrollbackLimit : public StreamTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(ScrollbackLimit, AFreshTerminalFillingItsScrollbackStaysWithinTheLimit) {
  tvt_terminal_free(term_);
  term_ = nullptr;
  ASSERT_EQ(tvt_terminal_new(nullptr, &term_, TvtTerminalOptions{120, 40, kLimit}), TVT_SUCCESS);
  const PageList& pages = screen().pages();
  const uint64_t limit = std::max(kLimit, pages.minMaxSize());
  bool recycled = false;
  for (int n = 0; n < GetParam().lines; n += 50) {
    std::string chunk;
    for (int i = n; i < n + 50; ++i) chunk += GetParam().line(i);
    const uint64_t first_serial = pages.first()->serial;
    write(chunk);
    recycled = recycled || pages.first()->serial != first_serial;
    ASSERT_LE(pages.heldBytes(), limit) << "after line " << n + 50;
  }
  EXPECT_TRUE(recycled) << "the scrollback never filled";
  EXPECT_EQ(screenCheck(screen()), "ok");
}

INSTANTIATE_TEST_SUITE_P(Output, ScrollbackLimit,
                         ::testing::Values(FillCase{"Graphemes", graphemeLine, 12'000},
                                           FillCase{"Truecolour", truecolourLine, 12'000},
                                           FillCase{"Hyperlinks", linkLine, 12'000},
                                           FillCase{"Plain", plainLine, 12'000}),
                         [](const ::testing::TestParamInfo<FillCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tvt::testing
