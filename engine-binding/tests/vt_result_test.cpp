/*
 * Checks how the engine's result codes become VtResult values. check and value_if give an error
 * for each failing code tried, while optional_if turns a missing or invalid value into an empty
 * optional and keeps out-of-memory and out-of-space as errors. append_encoded is then run with the
 * size report encoder and with failing lambdas, to show a single retry and a buffer left alone on
 * failure.
 */
#include "vt_result.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vt::VtError;

TEST(VtResultTest, CodesMapOntoErrors) {
  struct Case {
    TvtResult code;
    VtError expected;
  };
  // A bare code carries no length, so out-of-space gets a required size of 0. Codes such as -77
  // and 5 fall back to invalid_value.
  const Case cases[] = {
      {TVT_OUT_OF_MEMORY, VtError::out_of_memory()},  {TVT_INVALID_VALUE, VtError::invalid_value()},
      {TVT_OUT_OF_SPACE, VtError::out_of_space(0)},   {TVT_NO_VALUE, VtError::invalid_value()},
      {-77, VtError::invalid_value()},                {5, VtError::invalid_value()},
  };
  for (const auto& c : cases) {
    const vt::VtResult<void> got = vt::check(c.code);
    ASSERT_FALSE(got.ok()) << c.code;
    EXPECT_EQ(got.error(), c.expected) << c.code;
    EXPECT_EQ(vt::value_if(c.code, 7).error(), c.expected) << c.code;
  }
  EXPECT_TRUE(vt::check(TVT_SUCCESS).ok());
  EXPECT_EQ(vt::value_if(TVT_SUCCESS, 7).value(), 7);
}

TEST(VtResultTest, OptionalGettersTurnOtherCodesIntoNoValue) {
  EXPECT_EQ(vt::optional_if(TVT_SUCCESS, 3).value(), std::optional<int>(3));
  for (TvtResult absent : {TvtResult{TVT_NO_VALUE}, TvtResult{TVT_INVALID_VALUE}, TvtResult{-9}}) {
    const auto got = vt::optional_if(absent, 3);
    ASSERT_TRUE(got.ok()) << absent;
    EXPECT_FALSE(got.value().has_value()) << absent;
  }
  EXPECT_EQ(vt::optional_if(TVT_OUT_OF_MEMORY, 3).error(), VtError::out_of_memory());
  EXPECT_EQ(vt::optional_if(TVT_OUT_OF_SPACE, 3).error().kind, VtError::Kind::OutOfSpace);
}

// A report longer than the spare capacity: one retry into grown room.
TEST(VtResultTest, AppendEncodedGrowsOnceAndRetries) {
  const TvtSizeReportSize huge{65535, 65535, 4'294'967'295u, 4'294'967'295u};
  int calls = 0;
  auto report = [&](std::uint8_t* buf, std::size_t capacity, std::size_t* len) {
    ++calls;
    return tvt_size_report_encode(TVT_SIZE_REPORT_MODE_2048, huge, buf, capacity, len);
  };
  std::vector<std::uint8_t> out;
  out.reserve(16);
  ASSERT_TRUE(vt::append_encoded(out, report).ok());
  // The 16 reserved bytes cannot hold the 49 of the report, so a second call is needed.
  EXPECT_EQ(calls, 2);
  // The last two numbers are cells times cell size: 65535 * 4294967295 = 281470681677825, which
  // needs more than 32 bits.
  EXPECT_EQ(std::string(out.begin(), out.end()), "\x1b[48;65535;65535;281470681677825;281470681677825t");
  EXPECT_EQ(out.size(), 49u);

  ASSERT_TRUE(vt::append_encoded(out, report).ok());
  const std::string once(out.begin(), out.begin() + 49);
  EXPECT_EQ(std::string(out.begin(), out.end()), once + once);
}

TEST(VtResultTest, AppendEncodedLeavesTheBufferOnFailure) {
  std::vector<std::uint8_t> out = {'k', 'e', 'p', 't'};
  // Goes up with each call, so the calls ask for 10 and then 11. The error below holds 11, which
  // shows that the second length is reported and that no third call is made.
  std::size_t asked = 10;
  auto always_short = [&](std::uint8_t*, std::size_t, std::size_t* len) {
    *len = asked++;
    return TvtResult{TVT_OUT_OF_SPACE};
  };
  const auto grown_twice = vt::append_encoded(out, always_short);
  ASSERT_FALSE(grown_twice.ok());
  EXPECT_EQ(grown_twice.error(), vt::VtError::out_of_space(11));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{'k', 'e', 'p', 't'}));
  auto refused = [](std::uint8_t*, std::size_t, std::size_t*) { return TvtResult{TVT_INVALID_VALUE}; };
  EXPECT_EQ(vt::append_encoded(out, refused).error(), vt::VtError::invalid_value());
  EXPECT_EQ(out.size(), 4u);
}

}  // namespace
