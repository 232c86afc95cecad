/*
 * Feeds a stream built on a counting allocator with text, control bytes and escape sequences, and
 * expects no allocation call. The counter travels as the allocator's context pointer, so only
 * requests made through that table are counted, not other heap use.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "stream/stream.h"
#include "support/recording_handler.h"
#include "tvt/allocator.h"

namespace {

struct Counts {
  int allocs = 0;
};

void* countingAlloc(void* ctx, size_t len, uint8_t, uintptr_t) {
  ++static_cast<Counts*>(ctx)->allocs;
  return std::malloc(len);
}
// Resize and remap both refuse, which leaves countingAlloc as the only way to obtain memory here.
bool noResize(void*, void*, size_t, uint8_t, size_t, uintptr_t) { return false; }
void* noRemap(void*, void*, size_t, uint8_t, size_t, uintptr_t) { return nullptr; }
void plainFree(void*, void* ptr, size_t, uint8_t, uintptr_t) { std::free(ptr); }

constexpr TvtAllocatorVtable kCounting = {countingAlloc, noResize, noRemap, plainFree};

TEST(FeedAllocation, TextControlsAndSequencesAllocateNothing) {
  Counts counts;
  const TvtAllocator allocator{&counts, &kCounting};
  tvt::Stream stream(&allocator);
  tvt::testing::RecordingHandler handler;
  std::string input;
  for (int i = 0; i < 200; ++i) {
    input += "plain text \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80\r\n";
    input += "\x1b[1;38:2:10:20:30m\x1b[?1049h\x1b(B\x1b]0;a title\x07\x1b]8;;http://x\x1b\\";
    input += "\x1bPq#0;2;0;0;0\x1b\\\x1b_Ga=T;AAAA\x1b\\\xc0\x80\xed\xa0\x80\x1b[99999;2H";
  }
  stream.feed(handler, {reinterpret_cast<const uint8_t*>(input.data()), input.size()});
  EXPECT_EQ(counts.allocs, 0);
  // Without this check, a feed that dispatched nothing would pass too.
  EXPECT_FALSE(handler.events().empty());
}

}  // namespace
