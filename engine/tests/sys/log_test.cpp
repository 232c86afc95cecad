/*
 * Checks how the tvt::log functions format and split messages on the way to the installed
 * callback, using LogCapture to collect the pieces.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/log_capture.h"
#include "sys/log.h"
#include "tvt/sys.h"

namespace {

TEST(Log, LongMessageArrivesIn2048BytePieces) {
  tvt::testing::LogCapture capture;
  std::string message(5000, 'x');
  tvt::log::warn("screen", message);
  // 5000 bytes split as 2048 + 2048 + 904, and each piece repeats the scope and level.
  ASSERT_EQ(capture.pieces().size(), 3u);
  EXPECT_EQ(capture.pieces()[0].message.size(), 2048u);
  EXPECT_EQ(capture.pieces()[1].message.size(), 2048u);
  EXPECT_EQ(capture.pieces()[2].message.size(), 904u);
  for (const auto& piece : capture.pieces()) {
    EXPECT_EQ(piece.scope, "screen");
    EXPECT_EQ(piece.level, 1u);
  }
}

TEST(Log, EmptyMessageMakesNoCall) {
  tvt::testing::LogCapture capture;
  tvt::log::info("stream", "");
  EXPECT_TRUE(capture.pieces().empty());
}

TEST(Log, NumbersAreWrittenInDecimal) {
  tvt::testing::LogCapture capture;
  // The arguments are joined without separators, so the spaces come from the literals.
  tvt::log::warn("stream", "a=", 42, " b=", int64_t{-7}, " c=", uint64_t{0});
  EXPECT_EQ(capture.joined(), "a=42 b=-7 c=0");
}

TEST(SysSet, UnknownKeyIsRefusedAndChangesNothing) {
  tvt::testing::LogCapture capture;
  EXPECT_EQ(tvt_sys_set(static_cast<TvtSysOption>(7), nullptr), TVT_INVALID_VALUE);
  // The capture's callback must have survived the refused call for this message to arrive.
  tvt::log::warn("stream", "still here");
  EXPECT_EQ(capture.joined(), "still here");
}

}  // namespace
