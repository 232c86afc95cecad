/*
 * Checks the state of a new terminal, that creation with a refused allocation leaks nothing, and
 * that writing a mode bit has no side effects. Each test destroys its own terminal, and the leak
 * checks read the block count only after that.
 */
#include "terminal/terminal.h"

#include <gtest/gtest.h>

#include "support/test_allocator.h"

namespace tvt {
namespace {

std::span<const uint8_t> bytesOf(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

TEST(Terminal, InitialState) {
  testing::CountingAllocator counting;
  {
    Terminal* terminal = Terminal::create(Allocator(counting.get()), {80, 24, 0, 10'000'000});
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(terminal->flags, TerminalFlags::initial());
    EXPECT_TRUE(terminal->flags.bit69());
    EXPECT_EQ(terminal->screens.existMask(), 1);
    EXPECT_EQ(terminal->screens.activeKey(), ScreenKey::Primary);
    EXPECT_EQ(terminal->screen().images().totalLimit(), 10'000'000u);
    // Default tab stops fall every 8 columns, and 72 is the ninth.
    EXPECT_TRUE(terminal->tabstops.get(72));
    EXPECT_EQ(terminal->modes, ModePacked::defaults());
    EXPECT_TRUE(terminal->modes.get(mode::kAltScreenSave) == false);
    EXPECT_TRUE(terminal->title.empty());
    EXPECT_EQ(terminal->mouse_shape, 8u);
    // The margins are inclusive, so 24 rows and 80 columns end at 23 and 79.
    EXPECT_EQ(terminal->scrolling_region.bottom, 23);
    EXPECT_EQ(terminal->scrolling_region.right, 79);
    ASSERT_TRUE(terminal->setTitle(bytesOf("htop")));
    EXPECT_EQ(terminal->title.text(), "htop");
    ASSERT_TRUE(terminal->setTitle({}));
    EXPECT_EQ(terminal->title.size(), 0u);
    Terminal::destroy(terminal);
  }
  EXPECT_EQ(counting.liveBlocks(), 0u);
}

TEST(Terminal, WideTerminalFailingAnyAllocationLeavesNothing) {
  for (size_t n = 1; n <= 8; ++n) {
    testing::FailingAllocator failing(n);
    Terminal* terminal = Terminal::create(Allocator(failing.get()), {600, 10, 0, 1000});
    // Runs whether or not creation succeeded, so destroy must accept null.
    Terminal::destroy(terminal);
    EXPECT_EQ(failing.liveBlocks(), 0u) << n;
  }
}

TEST(Terminal, HostSettingAModeChangesOnlyTheBit) {
  Terminal* terminal = Terminal::create(Allocator(), {80, 24, 0, 1000});
  ASSERT_NE(terminal, nullptr);
  // Writes the bit alone; going through setMode would also switch to the alternate screen.
  terminal->modes.set(mode::kAltScreenSave, true);
  EXPECT_TRUE(terminal->modes.get(mode::kAltScreenSave));
  EXPECT_EQ(terminal->screens.activeKey(), ScreenKey::Primary);
  EXPECT_EQ(terminal->screens.existMask(), 1);
  Terminal::destroy(terminal);
}

}  // namespace
}  // namespace tvt
