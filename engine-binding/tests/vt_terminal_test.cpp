/*
 * Exercises the owning terminal wrapper from creation to viewport scrolling. The runtime tests
 * mostly build a terminal through make, change it with vt_write or a setter, and read the effect
 * back through the queries. Errors are compared as whole VtError values, so both the kind and the
 * required length have to match. The static_asserts at the end run no code: they fail the build if
 * a read-only type gains a way to change the terminal.
 */
#include "vt_terminal.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace {

using vt::VtError;
using vt::VtScroll;
using vt::VtTerminal;

// The span borrows the text, so the text must outlive the call it is passed to; string literals
// do. A literal turned into a string_view ends at its first NUL, so a sequence with an embedded
// NUL would be cut short here.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot stand in
// a function that returns one.
VtTerminal make(std::uint16_t cols = 80, std::uint16_t rows = 24) {
  auto made = VtTerminal::create({cols, rows, 100000});
  EXPECT_TRUE(made.ok());
  return std::move(made).value();
}

TEST(VtTerminalTest, ZeroSizeIsRefused) {
  // Each pair zeroes one dimension, so columns and rows are shown to be refused independently.
  for (auto [cols, rows] : {std::pair{0, 24}, std::pair{80, 0}}) {
    const auto made = VtTerminal::create({static_cast<std::uint16_t>(cols), static_cast<std::uint16_t>(rows), 0});
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(), VtError::invalid_value());
  }
}

TEST(VtTerminalTest, MovingKeepsTheHandle) {
  VtTerminal first = make();
  const TvtTerminal* handle = std::as_const(first).handle();
  ASSERT_NE(handle, nullptr);
  VtTerminal second = std::move(first);
  EXPECT_EQ(std::as_const(second).handle(), handle);
  // The moved-from terminal must hold null, or both destructors would free the same engine
  // terminal.
  EXPECT_EQ(std::as_const(first).handle(), nullptr);
  second.vt_write(bytes("hello"));
  // Assigns back into the moved-from object, which must accept a handle again.
  first = std::move(second);
  EXPECT_EQ(first.handle(), handle);
}

TEST(VtTerminalTest, ResizeMapsTheResult) {
  VtTerminal terminal = make();
  EXPECT_EQ(terminal.resize(0, 24, 8, 16).error(), VtError::invalid_value());
  EXPECT_TRUE(terminal.resize(80, 24, 8, 16).ok());
}

TEST(VtTerminalTest, Queries) {
  VtTerminal terminal = make(100, 30);
  EXPECT_EQ(terminal.cols().value(), 100);
  EXPECT_EQ(terminal.rows().value(), 30);
  EXPECT_EQ(terminal.active_screen().value(), 0);
  EXPECT_EQ(terminal.kitty_keyboard_flags().value(), 0);
  EXPECT_FALSE(terminal.mouse_tracking().value());
  EXPECT_EQ(terminal.title().value(), "");
  // In order: switch to the alternate screen, push kitty keyboard flags 3, turn on button-event
  // mouse tracking, and set the title with OSC 2 ended by BEL. The checks below read the four
  // effects back.
  terminal.vt_write(bytes("\x1b[?1049h\x1b[>3u\x1b[?1002h\x1b]2;caf\xc3\xa9\x07"));
  EXPECT_EQ(terminal.active_screen().value(), 1);
  EXPECT_EQ(terminal.kitty_keyboard_flags().value(), 3);
  EXPECT_TRUE(terminal.mouse_tracking().value());
  EXPECT_EQ(terminal.title().value(), "caf\xc3\xa9");
  EXPECT_TRUE(terminal.mode(1002).value());
  EXPECT_FALSE(terminal.mode(2004).value());
  // The ANSI bit makes this a different mode from DEC private mode 25, and an unknown mode is
  // expected to be an error, not false.
  EXPECT_EQ(terminal.mode(25 | TVT_MODE_ANSI_BIT).error(), VtError::invalid_value());
}

TEST(VtTerminalTest, TitleThatIsNotUtf8IsAnInvalidValue) {
  VtTerminal terminal = make();
  // A byte that UTF-8 does not use, a lead byte cut off from its continuation, and the surrogate
  // U+D800 in encoded form. Setting them succeeds; it is the read through title that refuses.
  for (std::string_view raw : {std::string_view("\xff\xfe"), std::string_view("ab\xc3"), std::string_view("\xed\xa0\x80")}) {
    const TvtString title{reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()};
    ASSERT_TRUE(terminal.set_raw(TVT_TERMINAL_OPT_TITLE, &title).ok());
    const auto got = terminal.title();
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), VtError::invalid_value());
  }
}

TEST(VtTerminalTest, ScrollingTheViewport) {
  VtTerminal terminal = make();
  for (int i = 0; i < 50; ++i) terminal.vt_write(bytes("line\r\n"));
  const TvtTerminalScrollbar bottom = terminal.scrollbar().value();
  // The offset counts rows above the viewport: a total of 51 with 24 rows shown would give 27.
  EXPECT_EQ(bottom.offset, bottom.total - 24);
  terminal.scroll_viewport(VtScroll::top());
  EXPECT_EQ(terminal.scrollbar().value().offset, 0u);
  // Relative to the current position, so 5 rows down from the top lands on offset 5.
  terminal.scroll_viewport(VtScroll::by(5));
  EXPECT_EQ(terminal.scrollbar().value().offset, 5u);
  terminal.scroll_viewport(VtScroll::bottom());
  EXPECT_EQ(terminal.scrollbar().value().offset, bottom.offset);
}

TEST(VtTerminalTest, UnknownOptionIsAnInvalidValue) {
  VtTerminal terminal = make();
  const std::uint64_t value = 0;
  // The value pointer is valid, so the refusal comes from the option number.
  EXPECT_EQ(terminal.set_raw(static_cast<TvtTerminalOption>(21), &value).error(), VtError::invalid_value());
}

// Callbacks get the read-only view: it has the queries but no way to write,
// resize, scroll or reset.
template <class T>
concept Writable = requires(T& t) { t.vt_write(std::span<const std::uint8_t>{}); };
template <class T>
concept Resizable = requires(T& t) { t.resize(1, 1, 1, 1); };
template <class T>
concept Scrollable = requires(T& t) { t.scroll_viewport(VtScroll::top()); };
// Keeps the negative checks below honest: a concept with a misspelled method would be false for
// every type, and they would pass without testing anything.
static_assert(Writable<VtTerminal> && Resizable<VtTerminal> && Scrollable<VtTerminal>);
static_assert(!Writable<vt::VtTerminalView> && !Resizable<vt::VtTerminalView> && !Scrollable<vt::VtTerminalView>);
static_assert(!Writable<const VtTerminal>);

}  // namespace
