// The three sinks: a caller buffer that refuses to overflow, a counter, and
// a buffer that grows through the host allocator.
#include <gtest/gtest.h>

#include <string>

#include "formatter/sink.h"
#include "support/test_allocator.h"

namespace tvt {
namespace {

// Writes bytes into each kind of sink and checks the content, the length and the error reported
// when there is no room or no memory. A write returns a result that tests as true on success and
// otherwise carries the error. The growing sink also hands its buffer over through take(), after
// which the caller frees it with the same allocator and the returned length.
std::string text(const uint8_t* ptr, size_t len) { return std::string(reinterpret_cast<const char*>(ptr), len); }

TEST(BufferSink, FillsExactlyThenRefuses) {
  uint8_t buf[5];
  BufferSink sink(buf, sizeof buf);
  EXPECT_TRUE(sink.write("abc"));
  EXPECT_TRUE(sink.write("de"));
  EXPECT_EQ(text(buf, sink.length()), "abcde");
  const auto refused = sink.write("f");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), FormatError::OutOfSpace);
  // An empty write needs no room, so it succeeds even on a full buffer.
  EXPECT_TRUE(sink.write(""));
}

// The stated capacity of 100 counts for nothing without a buffer.
TEST(BufferSink, NullBufferHasNoRoom) {
  BufferSink sink(nullptr, 100);
  EXPECT_TRUE(sink.write(""));
  EXPECT_FALSE(sink.write("a"));
}

// Three letters and five digits make 8.
TEST(CountingSink, CountsWhatItDiscards) {
  CountingSink sink;
  EXPECT_TRUE(sink.write("abc"));
  EXPECT_TRUE(sink.writeDecimal(12345));
  EXPECT_EQ(sink.length() + sink.counted(), 8u);
}

TEST(GrowingSink, GrowsAndHandsOutExactLength) {
  testing::CountingAllocator alloc;
  {
    GrowingSink sink{Allocator(alloc.get())};
    std::string expected;
    // The numbers 0 to 999 come to 10 + 180 + 2700 = 2890 bytes, written in pieces of one to
    // three.
    for (int i = 0; i < 1000; ++i) {
      ASSERT_TRUE(sink.writeDecimal(static_cast<uint64_t>(i)));
      expected += std::to_string(i);
    }
    const auto out = sink.take();
    ASSERT_TRUE(out);
    EXPECT_EQ(text(out->ptr, out->len), expected);
    tvt_free(alloc.get(), out->ptr, out->len);
  }
  EXPECT_EQ(alloc.liveBlocks(), 0u);
  EXPECT_TRUE(alloc.misuse().empty());
}

// The result is still passed to tvt_free, so a caller need not treat empty output as a special
// case.
TEST(GrowingSink, EmptyOutputAllocatesNothing) {
  testing::CountingAllocator alloc;
  GrowingSink sink{Allocator(alloc.get())};
  const auto out = sink.take();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->len, 0u);
  tvt_free(alloc.get(), out->ptr, out->len);
  EXPECT_EQ(alloc.allocations(), 0u);
}

// Whichever allocation fails, the write or the final shrink reports it and
// nothing is left allocated.
TEST(GrowingSink, FailedAllocationReleasesEverything) {
  for (size_t fail_at = 1; fail_at <= 4; ++fail_at) {
    testing::FailingAllocator alloc(fail_at);
    bool failed = false;
    {
      GrowingSink sink{Allocator(alloc.get())};
      const std::string chunk(300, 'x');
      for (int i = 0; i < 3 && !failed; ++i) {
        const auto w = sink.write(chunk);
        if (!w) {
          EXPECT_EQ(w.error(), FormatError::OutOfMemory);
          failed = true;
        }
      }
      if (!failed) {
        const auto out = sink.take();
        if (out) {
          tvt_free(alloc.get(), out->ptr, out->len);
        } else {
          EXPECT_EQ(out.error(), FormatError::OutOfMemory);
          failed = true;
        }
      }
    }
    // If the run makes fewer allocations than fail_at, nothing fails and both sides are false. An
    // error without a failed allocation, or a failed allocation that goes unreported, breaks the
    // equality.
    EXPECT_EQ(failed, alloc.failures() == 1) << fail_at;
    EXPECT_EQ(alloc.liveBlocks(), 0u) << fail_at;
    EXPECT_TRUE(alloc.misuse().empty()) << fail_at;
  }
}

}  // namespace
}  // namespace tvt
