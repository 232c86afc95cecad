/*
 * Checks when a pacer lets a frame go, with times passed in as arguments, so nothing here sleeps
 * or reads a clock. The table tests write the pacer's counters directly and ask for one decision.
 * The interval test follows the order of real use: should_emit, begin_frame, acknowledge, then the
 * next change.
 */
#include "tab/render_pacer.h"

#include <gtest/gtest.h>

namespace tab {
namespace {

using namespace std::chrono_literals;
using TimePoint = RenderPacer::TimePoint;

const TimePoint T0 = TimePoint(std::chrono::hours(1));

TEST(RenderPacer, Decisions) {
  struct Case {
    const char* what;
    bool dirty;
    bool focused;
    std::uint64_t sent;
    std::uint64_t acked;
    std::chrono::milliseconds elapsed;
    bool has_target;
    bool due;
  };
  // Frames in flight are sent less acked: 2 - 1 = 1 holds nothing back, 5 - 3 = 2 holds until 1000
  // ms. In the last case 1 - 5 wraps to a huge unsigned count, which also holds at 100 ms.
  const Case cases[] = {
      {"no target", true, true, 0, 0, 2000ms, false, false},
      {"clean screen", false, true, 0, 0, 2000ms, true, false},
      {"focused, too soon", true, true, 1, 1, 3ms, true, false},
      {"focused, 8 ms", true, true, 1, 1, 8ms, true, true},
      {"focused, one in flight", true, true, 2, 1, 8ms, true, true},
      {"focused, two in flight", true, true, 5, 3, 999ms, true, false},
      {"two in flight, a second passed", true, true, 5, 3, 1000ms, true, true},
      {"unfocused, 499 ms", true, false, 1, 1, 499ms, true, false},
      {"unfocused, 500 ms", true, false, 1, 1, 500ms, true, true},
      {"ack beyond sent wraps", true, true, 1, 5, 100ms, true, false},
  };
  for (const Case& c : cases) {
    RenderPacer pacer(T0);
    pacer.dirty = c.dirty;
    pacer.focused = c.focused;
    pacer.sent = c.sent;
    pacer.acked = c.acked;
    const auto target = c.has_target ? std::optional<std::string>("main") : std::nullopt;
    EXPECT_EQ(pacer.should_emit(target, T0 + c.elapsed).has_value(), c.due) << c.what;
  }
}

TEST(RenderPacer, AChangeSoonAfterAFrameWaitsForTheInterval) {
  RenderPacer pacer(T0);
  pacer.dirty = true;
  ASSERT_TRUE(pacer.should_emit("main", T0 + 8ms));
  // This frame restarts the interval, so 11 and 15 ms are only 3 and 7 ms into it and 16 ms ends
  // it.
  EXPECT_EQ(pacer.begin_frame(T0 + 8ms), 1u);
  EXPECT_FALSE(pacer.dirty);
  pacer.acknowledge(1);
  pacer.dirty = true;  // a change 3 ms later
  for (auto at : {11ms, 15ms}) EXPECT_FALSE(pacer.should_emit("main", T0 + at)) << at.count();
  EXPECT_TRUE(pacer.should_emit("main", T0 + 16ms));
}

// The loop waits for events at most 5 ms, and less when a pending change
// falls due sooner.
TEST(RenderPacer, WaitLimits) {
  struct Case {
    const char* what;
    bool dirty;
    bool focused;
    std::uint64_t sent;
    std::uint64_t acked;
    std::chrono::microseconds elapsed;
    std::chrono::microseconds limit;
  };
  // The limit is the smaller of 5 ms and the time left, such as 8 - 5 = 3 ms or 1000 - 998 = 2 ms.
  // A change already due gets the full 5 ms, since a zero limit would make the loop spin.
  const Case cases[] = {
      {"clean screen", false, true, 1, 1, 7ms, 5ms},
      {"due in 3 ms", true, true, 1, 1, 5ms, 3ms},
      {"due in 0.5 ms", true, true, 1, 1, 7500us, 500us},
      {"due later than the wake-up", true, true, 1, 1, 1ms, 5ms},
      {"due already, nowhere to send", true, true, 1, 1, 8ms, 5ms},
      {"unfocused, due in 2 ms", true, false, 1, 1, 498ms, 2ms},
      {"two in flight, a second nearly passed", true, true, 3, 1, 998ms, 2ms},
      {"two in flight, far from a second", true, true, 3, 1, 7ms, 5ms},
  };
  for (const Case& c : cases) {
    RenderPacer pacer(T0);
    pacer.dirty = c.dirty;
    pacer.focused = c.focused;
    pacer.sent = c.sent;
    pacer.acked = c.acked;
    EXPECT_EQ(pacer.wait_limit(T0 + c.elapsed, 5ms), c.limit) << c.what;
  }
}

TEST(RenderPacer, AcknowledgementsOnlyRaiseAcked) {
  RenderPacer pacer(T0);
  pacer.sent = 5;
  pacer.acknowledge(4);
  pacer.acknowledge(2);
  EXPECT_EQ(pacer.acked, 4u);
  pacer.dirty = true;
  // With acked still 4, one frame is in flight and 8 ms suffices; had it dropped to 2, three in
  // flight would hold the frame back.
  EXPECT_TRUE(pacer.should_emit("main", T0 + 8ms));
}

}  // namespace
}  // namespace tab
