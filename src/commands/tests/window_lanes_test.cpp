#include "commands/window_lanes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>
#include <vector>

namespace {

using commands::WindowLanes;

using namespace std::chrono_literals;

// Whether `done` comes within a generous limit: a lost wake-up fails the
// test instead of holding it.
bool arrives(std::future<void> done) { return done.wait_for(60s) == std::future_status::ready; }

// A job that runs until it is released, and says when it has started. A
// test that ends early releases it, so that the lanes can stop.
struct HeldJob {
  std::promise<void> started;
  std::promise<void> release;
  bool released = false;

  ~HeldJob() { let_go(); }
  void let_go() {
    if (!std::exchange(released, true)) release.set_value();
  }

  WindowLanes::Job job() {
    return [this, go = release.get_future().share()] {
      started.set_value();
      go.wait();
    };
  }
};

TEST(WindowLanesTest, JobsOfOneLaneRunOneAtATimeInOrder) {
  std::vector<int> order;  // touched only by the lane's jobs, one at a time
  std::promise<void> done;
  {
    WindowLanes lanes;
    for (int i = 0; i < 200; ++i) {
      WindowLanes::Job job = [&order, i] { order.push_back(i); };
      ASSERT_TRUE(lanes.post("main", job));
    }
    WindowLanes::Job last = [&done] { done.set_value(); };
    ASSERT_TRUE(lanes.post("main", last));
    ASSERT_TRUE(arrives(done.get_future()));
  }
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
}

TEST(WindowLanesTest, AHeldLaneDoesNotHoldTheOthers) {
  WindowLanes lanes;
  HeldJob held;
  auto held_job = held.job();
  ASSERT_TRUE(lanes.post("window-1", held_job));
  ASSERT_TRUE(arrives(held.started.get_future()));

  // Every other lane still gets its turn, even more lanes than workers.
  std::vector<std::promise<void>> ran(WindowLanes::kWorkers + 2);
  for (std::size_t i = 0; i < ran.size(); ++i) {
    WindowLanes::Job job = [&ran, i] { ran[i].set_value(); };
    ASSERT_TRUE(lanes.post("window-" + std::to_string(i + 2), job));
  }
  for (auto& r : ran) ASSERT_TRUE(arrives(r.get_future()));

  // A job behind the held one waits for it.
  std::promise<void> behind;
  auto behind_ran = behind.get_future();
  WindowLanes::Job after = [&behind] { behind.set_value(); };
  ASSERT_TRUE(lanes.post("window-1", after));
  held.let_go();
  EXPECT_TRUE(arrives(std::move(behind_ran)));
}

TEST(WindowLanesTest, AFullLaneRefusesAndKeepsTheJob) {
  WindowLanes lanes;
  HeldJob held;
  auto held_job = held.job();
  ASSERT_TRUE(lanes.post("main", held_job));
  int counted = 0;  // touched only by the lane's jobs, one at a time
  std::promise<void> drained;
  for (std::size_t i = 1; i < WindowLanes::kMaxPendingPerLane; ++i) {
    const bool last = i + 1 == WindowLanes::kMaxPendingPerLane;
    WindowLanes::Job job = [&counted, &drained, last] {
      ++counted;
      if (last) drained.set_value();
    };
    ASSERT_TRUE(lanes.post("main", job)) << i;
  }
  bool refused_ran = false;
  WindowLanes::Job refused = [&refused_ran] { refused_ran = true; };
  EXPECT_FALSE(lanes.post("main", refused));
  EXPECT_TRUE(refused);
  std::promise<void> other_ran;
  WindowLanes::Job elsewhere = [&other_ran] { other_ran.set_value(); };
  EXPECT_TRUE(lanes.post("other", elsewhere));
  ASSERT_TRUE(arrives(other_ran.get_future()));

  held.let_go();
  ASSERT_TRUE(arrives(drained.get_future()));
  EXPECT_EQ(counted, static_cast<int>(WindowLanes::kMaxPendingPerLane) - 1);
  EXPECT_FALSE(refused_ran);

  // The lane has room again once its jobs are done.
  std::promise<void> again;
  WindowLanes::Job later = [&again] { again.set_value(); };
  EXPECT_TRUE(lanes.post("main", later));
  EXPECT_TRUE(arrives(again.get_future()));
}

}  // namespace
