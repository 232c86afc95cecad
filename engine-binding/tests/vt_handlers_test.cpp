#include "vt_handlers.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "vt_terminal.h"

namespace {

using vt::VtTerminal;
using vt::VtTerminalView;

std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

VtTerminal make() {
  auto made = VtTerminal::create({80, 24, 0});
  EXPECT_TRUE(made.ok());
  return std::move(made).value();
}

TEST(VtHandlersTest, WriteBackReachesTheClosureWithAQueryableView) {
  VtTerminal terminal = make();
  std::string replies;
  std::uint16_t cursor_cols = 0;
  ASSERT_TRUE(terminal
                  .set_write_pty([&](const VtTerminalView& view, std::span<const std::uint8_t> reply) {
                    replies.append(reinterpret_cast<const char*>(reply.data()), reply.size());
                    cursor_cols = view.cols().value();
                  })
                  .ok());
  terminal.vt_write(bytes("\x1b[5n\x1b[3;7H\x1b[6n"));
  EXPECT_EQ(replies, "\x1b[0n\x1b[3;7R");
  EXPECT_EQ(cursor_cols, 80);
}

TEST(VtHandlersTest, ClosuresSurviveMovingTheTerminal) {
  VtTerminal terminal = make();
  int bells = 0;
  ASSERT_TRUE(terminal.set_bell([&](const VtTerminalView&) { ++bells; }).ok());
  VtTerminal moved = std::move(terminal);
  moved.vt_write(bytes("\a\a"));
  EXPECT_EQ(bells, 2);
}

TEST(VtHandlersTest, ReplacingAClosureDropsThePreviousOne) {
  VtTerminal terminal = make();
  int first = 0, second = 0;
  ASSERT_TRUE(terminal.set_bell([&](const VtTerminalView&) { ++first; }).ok());
  ASSERT_TRUE(terminal.set_bell([&](const VtTerminalView&) { ++second; }).ok());
  terminal.vt_write(bytes("\a"));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST(VtHandlersTest, ColorSchemeAnswersOnlyWhenTheHostKnows) {
  VtTerminal terminal = make();
  std::string replies;
  std::optional<std::int32_t> scheme;
  ASSERT_TRUE(terminal
                  .set_write_pty([&](const VtTerminalView&, std::span<const std::uint8_t> reply) {
                    replies.append(reinterpret_cast<const char*>(reply.data()), reply.size());
                  })
                  .ok());
  ASSERT_TRUE(terminal.set_color_scheme([&](const VtTerminalView&) { return scheme; }).ok());
  terminal.vt_write(bytes("\x1b[?996n"));
  EXPECT_EQ(replies, "");
  scheme = 1;
  terminal.vt_write(bytes("\x1b[?996n"));
  scheme = 0;
  terminal.vt_write(bytes("\x1b[?996n"));
  EXPECT_EQ(replies, "\x1b[?997;1n\x1b[?997;2n");
}

// The view offers no writes; a closure that reaches its owner anyway is
// refused by the engine, so the write in progress finishes undisturbed.
TEST(VtHandlersTest, ClosureReachingItsOwnerCannotChangeTheTerminalMidWrite) {
  VtTerminal terminal = make();
  ASSERT_TRUE(terminal
                  .set_bell([&](const VtTerminalView&) {
                    terminal.vt_write(bytes("INJECTED"));
                    EXPECT_EQ(terminal.resize(10, 5, 1, 1).error(), vt::VtError::invalid_value());
                  })
                  .ok());
  terminal.vt_write(bytes("ab"));
  EXPECT_EQ(terminal.cols().value(), 80);
  const auto ref = terminal.grid_ref(vt::VtPoint{TVT_POINT_TAG_ACTIVE, 2, 0});
  ASSERT_TRUE(ref.ok());
  EXPECT_EQ(vt::cell_codepoint(ref.value().cell().value()).value(), 0u);  // only "ab" was written
}

TEST(VtHandlersTest, TrampolineWritesTheSchemeThroughTheEnginesPointer) {
  VtTerminal terminal = make();
  vt::VtHandlers handlers;
  handlers.color_scheme = [](const VtTerminalView&) { return std::optional<std::int32_t>(1); };
  std::uint32_t out = 7;
  EXPECT_TRUE(vt::trampoline::color_scheme(terminal.handle(), &handlers, &out));
  EXPECT_EQ(out, 1u);
  handlers.color_scheme = [](const VtTerminalView&) { return std::optional<std::int32_t>(); };
  out = 7;
  EXPECT_FALSE(vt::trampoline::color_scheme(terminal.handle(), &handlers, &out));
  EXPECT_EQ(out, 7u);
}

TEST(VtHandlersDeathTest, NullTerminalStopsTheProcess) {
  vt::VtHandlers handlers;
  handlers.bell = [](const VtTerminalView&) {};
  EXPECT_DEATH(vt::trampoline::bell(nullptr, &handlers), "received null terminal ptr in callback - this is a bug!");
}

TEST(VtHandlersDeathTest, EmptySlotStopsTheProcess) {
  VtTerminal terminal = make();
  vt::VtHandlers empty;
  EXPECT_DEATH(vt::trampoline::bell(terminal.handle(), &empty),
               "no handler set but callback is still called - this is a bug!");
  EXPECT_DEATH(vt::trampoline::write_pty(terminal.handle(), &empty, nullptr, 0),
               "no handler set but callback is still called - this is a bug!");
}

}  // namespace
