// The session-wide budget of transfer bytes in flight: takes that do not
// fit wait for what comes back, and a waiting take goes before later ones.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "lib/tests/thread_state.h"
#include "ssh/sftp/in_flight_budget.h"

namespace ssh {
namespace {

using lib::testing::current_thread_id;
using lib::testing::thread_comes_to_sleep;

// The first take leaves 40 of 100 free, so 41 is the smallest take that must wait.
TEST(InFlightBudgetTest, ATakeThatDoesNotFitWaitsForWhatComesBack) {
  InFlightBudget budget(100);
  EXPECT_TRUE(budget.try_take(60));
  EXPECT_FALSE(budget.try_take(41)) << "only 40 are free";
  std::atomic<pid_t> tid{0};
  std::atomic<bool> taken{false};
  // take() blocks, so it runs on its own thread, which publishes its id first for the test to
  // watch.
  std::thread taker([&] {
    tid = current_thread_id();
    budget.take(41);
    taken = true;
  });
  // Seeing the thread asleep shows that it is blocked in take(), not merely slow to start; without
  // this the check of `taken` would prove little.
  ASSERT_TRUE(thread_comes_to_sleep(tid));
  EXPECT_FALSE(taken.load());
  budget.give(60);
  taker.join();
  EXPECT_TRUE(taken.load());
  EXPECT_TRUE(budget.try_take(59));
  EXPECT_FALSE(budget.try_take(1)) << "41 + 59 is the whole budget";
}

TEST(InFlightBudgetTest, AWaitingTakeIsServedBeforeLaterOnes) {
  InFlightBudget budget(100);
  ASSERT_TRUE(budget.try_take(100));
  std::atomic<pid_t> tid{0};
  std::thread waiter([&] {
    tid = current_thread_id();
    budget.take(80);
  });
  ASSERT_TRUE(thread_comes_to_sleep(tid));
  // The waiter still lacks 30, so it stays asleep, and a take of 10 is refused although it would
  // fit.
  budget.give(50);
  EXPECT_FALSE(budget.try_take(10)) << "50 are free, but the waiting take of 80 comes first";
  budget.give(50);
  waiter.join();
  EXPECT_TRUE(budget.try_take(20));
  EXPECT_FALSE(budget.try_take(1));
}

TEST(InFlightBudgetTest, ARequestLargerThanTheBudgetTakesAllOfIt) {
  InFlightBudget budget(100);
  budget.take(1000);
  EXPECT_FALSE(budget.try_take(1));
  // The giver returns the same 1000 it asked for, and exactly the budget of 100 must be free to
  // take again.
  budget.give(1000);
  EXPECT_TRUE(budget.try_take(100));
}

}  // namespace
}  // namespace ssh
