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
  EXPECT_EQ(pacer.begin_frame(T0 + 8ms), 1u);
  EXPECT_FALSE(pacer.dirty);
  pacer.acknowledge(1);
  pacer.dirty = true;  // a change 3 ms later
  for (auto at : {11ms, 15ms}) EXPECT_FALSE(pacer.should_emit("main", T0 + at)) << at.count();
  EXPECT_TRUE(pacer.should_emit("main", T0 + 16ms));
}

TEST(RenderPacer, AcknowledgementsOnlyRaiseAcked) {
  RenderPacer pacer(T0);
  pacer.sent = 5;
  pacer.acknowledge(4);
  pacer.acknowledge(2);
  EXPECT_EQ(pacer.acked, 4u);
  pacer.dirty = true;
  EXPECT_TRUE(pacer.should_emit("main", T0 + 8ms));
}

}  // namespace
}  // namespace tab
