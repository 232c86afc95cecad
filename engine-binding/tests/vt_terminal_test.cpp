#include "vt_terminal.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace {

using vt::VtError;
using vt::VtTerminal;

std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

VtTerminal make(std::uint16_t cols = 80, std::uint16_t rows = 24) {
  auto made = VtTerminal::create({cols, rows, 10000});
  EXPECT_TRUE(made.ok());
  return std::move(made).value();
}

TEST(VtTerminalTest, ZeroSizeIsRefused) {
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
  EXPECT_EQ(std::as_const(first).handle(), nullptr);
  second.vt_write(bytes("hello"));
  first = std::move(second);
  EXPECT_EQ(first.handle(), handle);
}

TEST(VtTerminalTest, ResizeMapsTheResult) {
  VtTerminal terminal = make();
  EXPECT_EQ(terminal.resize(0, 24, 8, 16).error(), VtError::invalid_value());
  EXPECT_TRUE(terminal.resize(80, 24, 8, 16).ok());
}

}  // namespace
