// A terminal made through the C interface, driven through its internal
// operations, and formatted through the formatter's entry points.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "terminal/terminal.h"
#include "terminal/terminal_handle.h"
#include "tvt/formatter.h"
#include "tvt/terminal.h"

namespace tvt::testing {

// Every extra flag set or none.
inline TvtFormatterTerminalExtra allExtras(bool on) {
  TvtFormatterTerminalExtra e{};
  // Both this struct and the nested screen struct carry their own size. Zeroing leaves those at 0,
  // so they are set even when every flag is off.
  e.size = sizeof e;
  e.palette = e.modes = e.scrolling_region = e.tabstops = e.pwd = e.keyboard = on;
  e.screen.size = sizeof e.screen;
  e.screen.cursor = e.screen.style = e.screen.hyperlink = on;
  e.screen.protection = e.screen.kitty_keyboard = e.screen.charsets = on;
  return e;
}

inline TvtFormatterTerminalOptions optionsFor(TvtFormatterFormat emit) {
  TvtFormatterTerminalOptions o{};
  o.size = sizeof o;
  o.emit = emit;
  // Used instead of plain zeroing so that the nested sizes are filled in.
  o.extra = allExtras(false);
  return o;
}

// Decodes UTF-8 into code points.
inline std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  // Expects complete, well-formed UTF-8: the lead byte alone decides how many bytes are read, and
  // continuation bytes are not checked.
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i]);
    const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask drops the length bits of the lead byte. For c3 a9 the length is 2, the mask is ff
    // >> 3 = 1f, c3 gives 3, and 3 << 6 | 29 makes e9.
    uint32_t cp = len == 1 ? lead : lead & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) cp = cp << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

// Owns one terminal per test through handle. The tests change it through internal objects but read
// it back through the C interface, so the formatter's public path is what gets tested.
class FormatterTest : public ::testing::Test {
 protected:
  void SetUp() override { make(10, 4); }
  void TearDown() override { tvt_terminal_free(handle); }

  // May be called again to change the size. The old terminal is freed, so references from term()
  // or screen() do not outlive the call. Setting handle to null first keeps TearDown from freeing
  // it a second time if creation fails.
  void make(uint16_t cols, uint16_t rows, uint64_t scrollback = 0) {
    if (handle) tvt_terminal_free(handle);
    handle = nullptr;
    ASSERT_EQ(tvt_terminal_new(nullptr, &handle, {cols, rows, scrollback}), TVT_SUCCESS);
  }

  Terminal& term() { return TerminalHandle::from(handle)->terminal(); }
  // Looked up on each call, so it follows a switch to the other screen.
  Screen& screen() { return term().screen(); }

  // Prints UTF-8 text; "\n" is a carriage return and a line feed.
  void print(std::string_view text) {
    for (const char32_t cp : decodeUtf8(text)) {
      if (cp == U'\n') {
        term().carriageReturn();
        ASSERT_TRUE(term().index());
      } else {
        ASSERT_TRUE(term().print(cp));
      }
    }
  }

  void setStyle(const Style& style) {
    // The style is written straight into the cursor, so the update below is needed for printed
    // cells to use it.
    screen().cursor().style = style;
    ASSERT_TRUE(screen().manualStyleUpdate());
  }

  void startLink(std::string_view uri, std::optional<std::string_view> id = std::nullopt) {
    const std::span<const uint8_t> uri_bytes(reinterpret_cast<const uint8_t*>(uri.data()), uri.size());
    std::optional<std::span<const uint8_t>> id_bytes;
    // Without an id the option stays empty, which is different from passing an id of length zero.
    if (id) id_bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(id->data()), id->size());
    ASSERT_TRUE(screen().startHyperlink(uri_bytes, id_bytes));
  }

  // The whole output of a formatter made with options; "<error N>" when a
  // call fails.
  std::string format(const TvtFormatterTerminalOptions& options) {
    TvtFormatter* formatter = nullptr;
    const TvtResult made = tvt_formatter_terminal_new(nullptr, &formatter, handle, options);
    if (made != TVT_SUCCESS) return "<error " + std::to_string(made) + ">";
    uint8_t* out = nullptr;
    size_t len = 0;
    const TvtResult result = tvt_formatter_format_alloc(formatter, nullptr, &out, &len);
    // Freed before the result is checked, so the failure path releases it as well. The output
    // block does not depend on it.
    tvt_formatter_free(formatter);
    if (result != TVT_SUCCESS) return "<error " + std::to_string(result) + ">";
    // Copies the bytes before the block is released; tvt_free needs the same length that the call
    // returned.
    std::string text(reinterpret_cast<const char*>(out), len);
    tvt_free(nullptr, out, len);
    return text;
  }
  std::string format(TvtFormatterFormat emit) { return format(optionsFor(emit)); }
  std::string plain() { return format(TVT_FORMATTER_FORMAT_PLAIN); }
  std::string vt() { return format(TVT_FORMATTER_FORMAT_VT); }
  std::string html() { return format(TVT_FORMATTER_FORMAT_HTML); }

  TvtTerminal* handle = nullptr;
};

// Must match the formatter's opening tag byte for byte, as wrapped() builds expected output from
// it. The body is inserted as given, so special characters have to be escaped already.
inline constexpr std::string_view kWrapper = "<div style=\"font-family: monospace; white-space: pre;\">";

inline std::string wrapped(std::string_view body) { return std::string(kWrapper) + std::string(body) + "</div>"; }

}  // namespace tvt::testing
