// Output fed between resizes reads back as the same lines as output fed at
// the final size: a reflow re-wraps lines and never adds one.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "page/page_node.h"
#include "terminal/terminal_handle.h"
#include "tvt/terminal.h"
#include "unicode/utf8_encode.h"

namespace tvt {
namespace {

// `ls --color -la` of a large folder as the program wrote it: CRLF line
// ends, colours with backgrounds, and a coloured name that wraps at 55
// columns with the cursor on the last row.
constexpr const char* kListing = TVT_TEST_DATA_DIR "/ls-color-la.bytes";

std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

class Term {
 public:
  Term(uint16_t cols, uint16_t rows) {
    EXPECT_EQ(tvt_terminal_new(nullptr, &term_, TvtTerminalOptions{cols, rows, 20'000'000}), TVT_SUCCESS);
  }
  ~Term() { tvt_terminal_free(term_); }
  Term(const Term&) = delete;
  Term& operator=(const Term&) = delete;

  void feed(std::string_view bytes) {
    tvt_terminal_vt_write(term_, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  void resize(uint16_t cols, uint16_t rows) { ASSERT_EQ(tvt_terminal_resize(term_, cols, rows, 8, 16), TVT_SUCCESS); }

  // Every row of history and screen as text, '|' after a soft-wrapped one;
  // trailing blanks and trailing empty rows dropped.
  std::vector<std::string> rows() {
    const PageList& pages = TerminalHandle::from(term_)->terminal().screen().pages();
    std::vector<std::string> out;
    for (const PageNode* node = pages.first(); node; node = node->next) {
      for (uint16_t y = 0; y < node->page.size.rows; ++y) {
        const Row& row = node->page.getRow(y);
        std::string text;
        for (const Cell& cell : node->page.getCells(row)) {
          const bool text_cell = cell.contentTag() == ContentTag::Codepoint && cell.codepoint() != 0;
          unicode::appendUtf8(text, text_cell ? cell.codepoint() : ' ');
        }
        text.erase(text.find_last_not_of(' ') + 1);
        out.push_back(text + (row.wrap() ? "|" : ""));
      }
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }

 private:
  TvtTerminal* term_ = nullptr;
};

TEST(ReflowHistory, ResizesBetweenOutputAddNoLine) {
  const std::string listing = readFile(kListing);
  ASSERT_EQ(listing.size(), 130'305u);
  Term stepped(100, 30);
  const std::string_view bytes = listing;
  stepped.feed(bytes.substr(0, 43'435));
  stepped.resize(55, 30);
  stepped.feed(bytes.substr(43'435, 43'435));
  stepped.resize(140, 35);
  stepped.feed(bytes.substr(86'870));
  stepped.resize(100, 30);

  Term direct(100, 30);
  direct.feed(bytes);
  EXPECT_EQ(stepped.rows(), direct.rows());
}

// The background a scroll gave the row a coloured name wrapped onto fills
// the rest of that row; joined into a wider row and split again, it colours
// the rest of the line's last row and opens none of its own.
TEST(ReflowHistory, ABackgroundFillNeverOpensARow) {
  Term t(10, 3);
  t.feed("one\r\ntwo\r\n\x1b[41mABCDEFGHIJKL\x1b[0m\r\nend");
  t.resize(18, 3);
  t.resize(12, 3);
  EXPECT_EQ(t.rows(), (std::vector<std::string>{"one", "two", "ABCDEFGHIJKL", "end"}));
}

}  // namespace
}  // namespace tvt
