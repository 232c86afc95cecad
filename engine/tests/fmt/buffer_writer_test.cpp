/*
 * Tests how fillBuffer runs a writing callback over the caller's buffer and reports status and
 * length separately. Output that does not fit is still counted in full, so a caller can measure
 * first and retry with enough room.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "fmt/buffer_writer.h"

namespace {

using tvt::fmt::BufferWriter;
using tvt::fmt::fillBuffer;

// ESC [ ? <mode> ; 1 $ y, the shape of a mode report: text, a byte and a number.
TvtResult writeReport(BufferWriter& w, uint64_t mode) {
  // For mode 2004 this is 2 + 1 + 4 + 4 = 11 bytes; for mode 1 it is 8.
  w.write("\x1b[");
  w.writeByte('?');
  w.writeDecimal(mode);
  w.write(";1$y");
  return TVT_SUCCESS;
}

TEST(FillBuffer, FitsExactlyOrWithRoom) {
  const std::string expected = "\x1b[?2004;1$y";
  // The exact size must succeed, so no room is needed for a terminating zero.
  for (size_t capacity : {expected.size(), expected.size() + 5}) {
    std::string buf(capacity, '#');
    size_t len = 0;
    TvtResult r = fillBuffer(buf.data(), buf.size(), &len,
                             [](BufferWriter& w) { return writeReport(w, 2004); });
    EXPECT_EQ(r, TVT_SUCCESS) << capacity;
    EXPECT_EQ(len, expected.size());
    EXPECT_EQ(buf.substr(0, len), expected);
    EXPECT_EQ(buf.substr(len), std::string(capacity - len, '#'));  // nothing past the output
  }
}

TEST(FillBuffer, TooSmallReportsTheLengthNeeded) {
  for (size_t capacity : {size_t{0}, size_t{1}, size_t{10}}) {
    // One byte beyond the stated capacity serves as a guard.
    std::string buf(capacity + 1, '#');
    size_t len = 0;
    TvtResult r = fillBuffer(buf.data(), capacity, &len,
                             [](BufferWriter& w) { return writeReport(w, 2004); });
    EXPECT_EQ(r, TVT_OUT_OF_SPACE) << capacity;
    EXPECT_EQ(len, 11u) << capacity;
    EXPECT_EQ(buf[capacity], '#') << "wrote past capacity " << capacity;
  }
}

TEST(FillBuffer, NullBufferCountsAsEmpty) {
  size_t len = 0;
  EXPECT_EQ(fillBuffer(nullptr, 100, &len, [](BufferWriter& w) { return writeReport(w, 1); }),
            TVT_OUT_OF_SPACE);
  EXPECT_EQ(len, 8u);
}

// Without a place for the length the call is refused before the callback runs.
TEST(FillBuffer, NullLengthIsRefused) {
  char buf[32];
  bool ran = false;
  EXPECT_EQ(fillBuffer(buf, sizeof(buf), nullptr,
                       [&](BufferWriter&) {
                         ran = true;
                         return TVT_SUCCESS;
                       }),
            TVT_INVALID_VALUE);
  EXPECT_FALSE(ran);
}

TEST(FillBuffer, WriterFailureIsReturnedAndLengthLeftAlone) {
  char buf[32];
  size_t len = 42;
  EXPECT_EQ(fillBuffer(buf, sizeof(buf), &len, [](BufferWriter&) { return TVT_INVALID_VALUE; }),
            TVT_INVALID_VALUE);
  EXPECT_EQ(len, 42u);
}

TEST(BufferWriter, Decimals) {
  // The edges are zero, which still needs one digit, and the largest uint64_t with its 20 digits.
  for (auto [value, text] : {std::pair<uint64_t, std::string_view>{0, "0"}, {7, "7"}, {10, "10"},
                             {18446744073709551615ull, "18446744073709551615"}}) {
    char buf[32];
    BufferWriter w(reinterpret_cast<uint8_t*>(buf), sizeof(buf));
    w.writeDecimal(value);
    EXPECT_EQ(std::string_view(buf, w.required()), text);
  }
}

}  // namespace
