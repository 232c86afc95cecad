// The formatter's entry points: creation, the buffer protocol with its
// counting second pass, the allocating variant and its failures.
#include <gtest/gtest.h>

#include "formatter/formatter_fixture.h"
#include "support/test_allocator.h"

namespace tvt::testing {
namespace {

// Exercises the C functions that create a formatter, write its output into a caller's buffer or an
// allocated one, and free it. Tests of output go through makeFormatter and the shared formatter
// member, while tests of creation keep their own local pointers. Results are checked along with
// what the out parameters hold after success and after failure. The test allocators count live
// blocks, so each path must also give back what it took.
class FormatterCapiTest : public FormatterTest {
 protected:
  // The formatter reads from the terminal, so it goes first and the base class then frees the
  // terminal. Tests that never call makeFormatter pass null here, which the free function accepts.
  void TearDown() override {
    tvt_formatter_free(formatter);
    FormatterTest::TearDown();
  }
  // Meant to be called once per test, as a second call would overwrite the pointer TearDown frees.
  void makeFormatter(TvtFormatterTerminalOptions options) {
    ASSERT_EQ(tvt_formatter_terminal_new(nullptr, &formatter, handle, options), TVT_SUCCESS);
  }

  TvtFormatter* formatter = nullptr;
};

TEST_F(FormatterCapiTest, NullTerminalIsRefused) {
  // A non-null marker that is never dereferenced. It shows that the failing call itself sets the
  // pointer to null.
  TvtFormatter* out = reinterpret_cast<TvtFormatter*>(1);
  EXPECT_EQ(tvt_formatter_terminal_new(nullptr, &out, nullptr, optionsFor(TVT_FORMATTER_FORMAT_PLAIN)),
            TVT_INVALID_VALUE);
  EXPECT_EQ(out, nullptr);
}

TEST_F(FormatterCapiTest, UnknownFormatIsRefused) {
  TvtFormatterTerminalOptions options = optionsFor(TVT_FORMATTER_FORMAT_PLAIN);
  options.emit = static_cast<TvtFormatterFormat>(3);
  TvtFormatter* out = reinterpret_cast<TvtFormatter*>(1);
  EXPECT_EQ(tvt_formatter_terminal_new(nullptr, &out, handle, options), TVT_INVALID_VALUE);
  EXPECT_EQ(out, nullptr);
}

TEST_F(FormatterCapiTest, FailedAllocationLeavesNothing) {
  // The argument selects which allocation fails, so creation is refused at its first request.
  FailingAllocator alloc(1);
  TvtFormatter* out = reinterpret_cast<TvtFormatter*>(1);
  EXPECT_EQ(tvt_formatter_terminal_new(alloc.get(), &out, handle, optionsFor(TVT_FORMATTER_FORMAT_PLAIN)),
            TVT_OUT_OF_MEMORY);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(alloc.liveBlocks(), 0u);
}

TEST_F(FormatterCapiTest, MadeAndFreedThroughTheHostAllocator) {
  CountingAllocator alloc;
  TvtFormatter* out = nullptr;
  ASSERT_EQ(tvt_formatter_terminal_new(alloc.get(), &out, handle, optionsFor(TVT_FORMATTER_FORMAT_PLAIN)),
            TVT_SUCCESS);
  // The formatter takes a single block from the given allocator, and freeing it needs no allocator
  // argument.
  EXPECT_EQ(alloc.liveBlocks(), 1u);
  tvt_formatter_free(out);
  EXPECT_EQ(alloc.liveBlocks(), 0u);
  EXPECT_TRUE(alloc.misuse().empty());
  tvt_formatter_free(nullptr);
}

TEST_F(FormatterCapiTest, NullFormatterIsRefusedAtOutput) {
  // The 7 is a marker: a refused call must leave the length as it was, unlike a call that runs out
  // of space.
  size_t len = 7;
  uint8_t* out = nullptr;
  EXPECT_EQ(tvt_formatter_format_buf(nullptr, nullptr, 0, &len), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_formatter_format_alloc(nullptr, nullptr, &out, &len), TVT_INVALID_VALUE);
  EXPECT_EQ(len, 7u);
}

TEST_F(FormatterCapiTest, TooSmallBufferGivesTheNeededLength) {
  print("hello\nworld");
  makeFormatter(optionsFor(TVT_FORMATTER_FORMAT_VT));
  const std::string expected = "hello\r\nworld";
  size_t len = 0;
  // A null buffer with capacity 0 is a valid way to ask for the size. The result is out of space,
  // but the length is set.
  EXPECT_EQ(tvt_formatter_format_buf(formatter, nullptr, 0, &len), TVT_OUT_OF_SPACE);
  EXPECT_EQ(len, expected.size());
  // One byte short, 11 for an output of 12. The reported length is still the full 12, not the
  // number of bytes that fit.
  std::string buf(expected.size() - 1, '\0');
  EXPECT_EQ(tvt_formatter_format_buf(formatter, reinterpret_cast<uint8_t*>(buf.data()), buf.size(), &len),
            TVT_OUT_OF_SPACE);
  EXPECT_EQ(len, expected.size());
  // An exact fit succeeds, so no extra byte for a terminating zero is needed.
  buf.resize(expected.size());
  EXPECT_EQ(tvt_formatter_format_buf(formatter, reinterpret_cast<uint8_t*>(buf.data()), buf.size(), &len),
            TVT_SUCCESS);
  EXPECT_EQ(len, expected.size());
  EXPECT_EQ(buf, expected);
}

TEST_F(FormatterCapiTest, EmptyOutputHasLengthZeroBothWays) {
  makeFormatter(optionsFor(TVT_FORMATTER_FORMAT_PLAIN));
  size_t len = 9;
  // Zero bytes fit into zero capacity, so this succeeds where non-empty output would report out of
  // space.
  EXPECT_EQ(tvt_formatter_format_buf(formatter, nullptr, 0, &len), TVT_SUCCESS);
  EXPECT_EQ(len, 0u);
  CountingAllocator alloc;
  uint8_t* out = nullptr;
  len = 9;
  EXPECT_EQ(tvt_formatter_format_alloc(formatter, alloc.get(), &out, &len), TVT_SUCCESS);
  EXPECT_EQ(len, 0u);
  // The pointer is handed back with its length of 0, whatever the call stored in it, and no block
  // may remain.
  tvt_free(alloc.get(), out, len);
  EXPECT_EQ(alloc.liveBlocks(), 0u);
}

TEST_F(FormatterCapiTest, AllocatedOutputIsExactAndOwnedByTheHost) {
  for (int i = 0; i < 3; ++i) print("line " + std::to_string(i) + "\n");
  TvtFormatterTerminalOptions options = optionsFor(TVT_FORMATTER_FORMAT_VT);
  // The palette adds 256 entries of at least 20 bytes each, so the allocated output passes 5,000
  // bytes instead of being a few short lines.
  options.extra.palette = true;
  makeFormatter(options);
  size_t needed = 0;
  ASSERT_EQ(tvt_formatter_format_buf(formatter, nullptr, 0, &needed), TVT_OUT_OF_SPACE);
  CountingAllocator alloc;
  uint8_t* out = nullptr;
  size_t len = 0;
  ASSERT_EQ(tvt_formatter_format_alloc(formatter, alloc.get(), &out, &len), TVT_SUCCESS);
  EXPECT_EQ(len, needed);
  EXPECT_EQ(alloc.liveBlocks(), 1u);
  // The block the host receives is exactly as large as the output. The host has to pass that same
  // length to tvt_free.
  EXPECT_EQ(alloc.liveBytes(), len);
  tvt_free(alloc.get(), out, len);
  EXPECT_EQ(alloc.liveBlocks(), 0u);
  EXPECT_TRUE(alloc.misuse().empty());
}

TEST_F(FormatterCapiTest, AllocatedOutputFailureReleasesThePartialBuffer) {
  print("some text");
  TvtFormatterTerminalOptions options = optionsFor(TVT_FORMATTER_FORMAT_VT);
  options.extra.palette = true;
  makeFormatter(options);
  // The test does not fix how many allocations the call makes. When fail_at is beyond the last one
  // the call succeeds, and the check below ties failure to the allocator having refused exactly
  // once. Either way no block may be left.
  for (size_t fail_at = 1; fail_at <= 3; ++fail_at) {
    FailingAllocator alloc(fail_at);
    uint8_t* out = nullptr;
    size_t len = 0;
    const TvtResult result = tvt_formatter_format_alloc(formatter, alloc.get(), &out, &len);
    if (result == TVT_SUCCESS) {
      tvt_free(alloc.get(), out, len);
    } else {
      EXPECT_EQ(result, TVT_OUT_OF_MEMORY) << fail_at;
    }
    EXPECT_EQ(result != TVT_SUCCESS, alloc.failures() == 1) << fail_at;
    EXPECT_EQ(alloc.liveBlocks(), 0u) << fail_at;
  }
}

TEST_F(FormatterCapiTest, OutputFollowsTheTerminalAndTheActiveScreen) {
  print("primary");
  makeFormatter(optionsFor(TVT_FORMATTER_FORMAT_PLAIN));
  const auto output = [&] {
    uint8_t buf[64];
    size_t len = 0;
    EXPECT_EQ(tvt_formatter_format_buf(formatter, buf, sizeof buf, &len), TVT_SUCCESS);
    return std::string(reinterpret_cast<const char*>(buf), len);
  };
  EXPECT_EQ(output(), "primary");
  // Asking twice gives the same text, as output does not use up the formatter.
  EXPECT_EQ(output(), "primary");
  ASSERT_TRUE(term().switchScreen(mode::kAltScreen, true));
  // Puts the text at the top left whatever position the cursor had after the switch, so no blanks
  // come before it.
  screen().cursorAbsolute(0, 0);
  print("alt");
  EXPECT_EQ(output(), "alt");
  ASSERT_TRUE(term().switchScreen(mode::kAltScreen, false));
  // The same formatter goes back to the primary screen, whose text was kept.
  EXPECT_EQ(output(), "primary");
}

}  // namespace
}  // namespace tvt::testing
