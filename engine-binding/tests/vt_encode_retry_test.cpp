/*
 * Drives vt::append_encoded with a scripted encoder and checks how it appends: the encoder is
 * first offered the spare room behind the existing content, a shortfall leads to one larger offer,
 * and a failure leaves the content as it was. The fake logs each capacity it is offered, so a test
 * can tell a retry from a success at the first call. Buffers come from with_capacity, which sets
 * the size of that first offer.
 */
#include "vt_result.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using vt::VtError;

// An encoder that needs `needed` bytes (then `needed_again` on later calls)
// and records the capacities it was offered.
struct FakeEncoder {
  FakeEncoder(std::size_t first, std::size_t later, TvtResult fails_with = TVT_SUCCESS)
      : needed(first), needed_again(later), failure(fails_with) {}

  std::size_t needed;
  std::size_t needed_again;
  TvtResult failure;
  std::vector<std::size_t> offered;

  TvtResult operator()(std::uint8_t* out, std::size_t capacity, std::size_t* len) {
    offered.push_back(capacity);
    // Returns before *len is written, so a caller has no length to go by for these codes.
    if (failure != TVT_SUCCESS) return failure;
    // The current offer is already logged, so a size of 1 means the first call.
    const std::size_t want = offered.size() == 1 ? needed : needed_again;
    *len = want;
    // The wanted length is stored before this check, which is how the caller learns how far to
    // grow.
    if (capacity < want) return TVT_OUT_OF_SPACE;
    for (std::size_t i = 0; i < want; ++i) out[i] = static_cast<std::uint8_t>('a' + i % 26);
    return TVT_SUCCESS;
  }
};

std::vector<std::uint8_t> with_capacity(std::size_t capacity, std::string_view content = {}) {
  std::vector<std::uint8_t> buffer;
  buffer.reserve(capacity);
  buffer.assign(content.begin(), content.end());
  return buffer;
}

TEST(AppendEncodedTest, FortyBytesIntoCapacitySixteenSucceedAfterOneRetry) {
  FakeEncoder encoder{40, 40};
  std::vector<std::uint8_t> buffer = with_capacity(16);
  // reserve may allocate more than asked, and the first offer below has to be exactly 16.
  ASSERT_EQ(buffer.capacity(), 16u);
  ASSERT_TRUE(vt::append_encoded(buffer, encoder).ok());
  EXPECT_EQ(buffer.size(), 40u);
  ASSERT_EQ(encoder.offered.size(), 2u);
  EXPECT_EQ(encoder.offered[0], 16u);
  EXPECT_GE(encoder.offered[1], 40u);
  EXPECT_EQ(buffer[39], 'a' + 39 % 26);
}

TEST(AppendEncodedTest, WritesAfterWhatTheBufferHolds) {
  FakeEncoder encoder{4, 4};
  std::vector<std::uint8_t> buffer = with_capacity(8, "xyz");
  ASSERT_TRUE(vt::append_encoded(buffer, encoder).ok());
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "xyzabcd");
  ASSERT_EQ(encoder.offered.size(), 1u);
  // Capacity 8 less the 3 bytes of "xyz" leaves 5, enough for the 4 wanted, so no retry follows.
  EXPECT_EQ(encoder.offered[0], 5u);
}

TEST(AppendEncodedTest, ASecondShortfallIsOutOfSpaceWithTheNewLength) {
  // The retry makes room for 40, but the second call wants 4096; the error must carry that later
  // number.
  FakeEncoder encoder{40, 4096};
  std::vector<std::uint8_t> buffer = with_capacity(16, "ab");
  const vt::VtResult<void> result = vt::append_encoded(buffer, encoder);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), VtError::out_of_space(4096));
  EXPECT_EQ(vt::debug_string(result.error()), "OutOfSpace { required: 4096 }");
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "ab");
  EXPECT_EQ(encoder.offered.size(), 2u);
}

TEST(AppendEncodedTest, OtherCodesMapWithoutRetryAndKeepTheLength) {
  struct Case {
    TvtResult code;
    VtError expected;
  };
  const Case cases[] = {{TVT_OUT_OF_MEMORY, VtError::out_of_memory()},
                        {TVT_INVALID_VALUE, VtError::invalid_value()},
                        {TVT_NO_VALUE, VtError::invalid_value()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    FakeEncoder encoder{1, 1, c.code};
    std::vector<std::uint8_t> buffer = with_capacity(4, "q");
    const vt::VtResult<void> result = vt::append_encoded(buffer, encoder);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.expected);
    EXPECT_EQ(buffer.size(), 1u);
    EXPECT_EQ(encoder.offered.size(), 1u);
  }
}

TEST(AppendEncodedTest, AnEmptyEncodingLeavesTheBufferAsItWas) {
  FakeEncoder encoder{0, 0};
  std::vector<std::uint8_t> buffer = with_capacity(0);
  ASSERT_TRUE(vt::append_encoded(buffer, encoder).ok());
  EXPECT_TRUE(buffer.empty());
}

}  // namespace
