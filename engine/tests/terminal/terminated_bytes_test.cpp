/*
 * Assigns text to a byte buffer and checks what it holds after growing, being emptied and failing
 * to grow. size() counts the closing NUL, so "vim" has size 4.
 */
#include "terminal/terminated_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_allocator.h"

namespace tvt {
namespace {

std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(TerminatedBytes, HoldsTextAndOneNul) {
  testing::CountingAllocator counting;
  {
    // The inner scope destroys the buffer before liveBlocks() is read below.
    TerminatedBytes title{Allocator(counting.get())};
    ASSERT_TRUE(title.assign(bytesOf("vim")));
    EXPECT_EQ(title.text(), "vim");
    EXPECT_EQ(title.size(), 4u);
    const std::string long_text(1000, 'x');
    ASSERT_TRUE(title.assign(bytesOf(long_text)));
    EXPECT_EQ(title.text(), long_text);
    ASSERT_TRUE(title.assign({}));
    EXPECT_TRUE(title.empty());
    EXPECT_EQ(title.size(), 0u);  // no terminator either
  }
  EXPECT_EQ(counting.liveBlocks(), 0u);
}

TEST(TerminatedBytes, FailedGrowthLeavesItEmpty) {
  testing::FailingAllocator failing(2);
  TerminatedBytes title{Allocator(failing.get())};
  ASSERT_TRUE(title.assign(bytesOf("a")));
  const std::string long_text(500, 'y');
  // A refused assign drops the old "a" instead of keeping it, and the object stays usable for the
  // next assign.
  EXPECT_FALSE(title.assign(bytesOf(long_text)));
  EXPECT_TRUE(title.empty());
  ASSERT_TRUE(title.assign(bytesOf("b")));
  EXPECT_EQ(title.text(), "b");
}

}  // namespace
}  // namespace tvt
