// A terminal driven only through the C interface: fed with real byte
// sequences and read back with the keyed getters.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tvt/tvt.h"

namespace tvt::testing {

// Holds one terminal per test. The helpers report a failing C call as a gtest failure instead of
// returning it, so tests can chain them.
class CapiTerminalTest : public ::testing::Test {
 public:
  void SetUp() override { open(80, 24, 100000); }
  void TearDown() override { tvt_terminal_free(term_); }

  void open(uint16_t cols, uint16_t rows, uint64_t max_scrollback) {
    tvt_terminal_free(term_);
    // Cleared so that TearDown does not free the old terminal a second time if creation fails
    // without setting term_.
    term_ = nullptr;
    // A fatal failure returns from open() only. Within SetUp gtest then skips the test body, but a
    // test that calls open() itself keeps running.
    ASSERT_EQ(tvt_terminal_new(nullptr, &term_, TvtTerminalOptions{cols, rows, max_scrollback}), TVT_SUCCESS);
  }

  void write(std::string_view bytes) {
    tvt_terminal_vt_write(term_, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // n numbered lines, each ended by CR LF.
  void writeLines(int n) {
    for (int i = 0; i < n; ++i) write("line " + std::to_string(i) + "\r\n");
  }

  // T must be the type the key writes, because the getter sees only an untyped pointer to value.
  template <typename T>
  T get(TvtTerminalData key) {
    T value{};
    EXPECT_EQ(tvt_terminal_get(term_, key, &value), TVT_SUCCESS) << "key " << key;
    return value;
  }
  // Returns a copy, so the text stays usable after later writes to the terminal.
  std::string text(TvtTerminalData key) {
    const TvtString s = get<TvtString>(key);
    return std::string(reinterpret_cast<const char*>(s.ptr), s.len);
  }

  // The active screen as the plain-text formatter gives it.
  std::string plainText() {
    TvtFormatterTerminalOptions options{};
    // The nested option structs carry sizes of their own, so three are filled in.
    options.size = sizeof options;
    options.emit = TVT_FORMATTER_FORMAT_PLAIN;
    options.extra.size = sizeof options.extra;
    options.extra.screen.size = sizeof options.extra.screen;
    TvtFormatter* formatter = nullptr;
    EXPECT_EQ(tvt_formatter_terminal_new(nullptr, &formatter, term_, options), TVT_SUCCESS);
    uint8_t* out = nullptr;
    size_t len = 0;
    EXPECT_EQ(tvt_formatter_format_alloc(formatter, nullptr, &out, &len), TVT_SUCCESS);
    // The formatter can go first: out is a separate allocation, released below with the same
    // length.
    tvt_formatter_free(formatter);
    std::string text(reinterpret_cast<const char*>(out), len);
    tvt_free(nullptr, out, len);
    return text;
  }

  TvtGridRef ref(TvtPointTag tag, uint16_t x, uint32_t y) {
    TvtPoint point{};
    point.tag = tag;
    point.value.coordinate = {x, y};
    TvtGridRef out{};
    EXPECT_EQ(tvt_terminal_grid_ref(term_, point, &out), TVT_SUCCESS) << "point " << x << "," << y;
    return out;
  }
  uint64_t cellWord(const TvtGridRef& r) {
    uint64_t word = 0;
    EXPECT_EQ(tvt_grid_ref_cell(term_, &r, &word), TVT_SUCCESS);
    return word;
  }

  TvtTerminal* term_ = nullptr;
};

}  // namespace tvt::testing
