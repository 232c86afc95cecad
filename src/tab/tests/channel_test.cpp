/*
 * Tests the tab channels, the wait on two receivers and the two Ctrl+C helpers. Threads appear
 * only where a send has to block or a value has to arrive late; the assertions hold whichever
 * thread runs first.
 */
#include "tab/channel.h"

#include <gtest/gtest.h>

#include <thread>

#include "tab/interrupt.h"

namespace tab {
namespace {

using namespace std::chrono_literals;

TEST(Channel, BoundedSendWaitsForRoom) {
  auto [tx, rx] = bounded<int>(1);
  ASSERT_TRUE(tx.send(1));
  EXPECT_EQ(tx.try_send(2), TrySendStatus::Full);
  // Sends 2 into the full channel, so it can finish only after the first recv makes room.
  std::thread producer([tx = tx] { EXPECT_TRUE(tx.send(2)); });
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_EQ(rx.recv(), 2);
  producer.join();
}

// Values queued before the last sender goes are still delivered; Disconnected shows only once the
// queue is empty. On the other side, losing the receiver makes a send fail even when it is already
// waiting for room.
TEST(Channel, DisconnectionSeenByBothEnds) {
  auto [tx, rx] = unbounded<int>();
  ASSERT_TRUE(tx.send(7));
  tx.reset();
  EXPECT_EQ(rx.try_recv().value, 7);
  EXPECT_EQ(rx.try_recv().status, TryRecvStatus::Disconnected);
  EXPECT_EQ(rx.recv(), std::nullopt);

  auto [tx2, rx2] = bounded<int>(1);
  ASSERT_TRUE(tx2.send(1));
  std::thread blocked([tx = tx2] { EXPECT_FALSE(tx.send(2)); });
  rx2.reset();
  blocked.join();
  EXPECT_EQ(tx2.try_send(3), TrySendStatus::Disconnected);
}

TEST(Channel, RecvUntilGivesUpAtTheDeadline) {
  auto [tx, rx] = bounded<int>(1);
  EXPECT_EQ(rx.recv_until(Clock::now() + 10ms), std::nullopt);
  ASSERT_TRUE(tx.send(5));
  EXPECT_EQ(rx.recv_until(Clock::now() + 10ms), 5);
}

TEST(Select, WakesForEitherReceiverAndTimesOut) {
  auto [atx, arx] = unbounded<int>();
  auto [btx, brx] = bounded<std::string>(4);
  EXPECT_EQ(select_ready(arx, brx, Clock::now() + 5ms), std::nullopt);
  std::thread later([btx = btx] {
    std::this_thread::sleep_for(20ms);
    btx.send("x");
  });
  EXPECT_EQ(select_ready(arx, brx, std::nullopt), 1u);
  later.join();
  ASSERT_TRUE(atx.send(1));
  // Both receivers are ready here and either index is a right answer, so only the presence of one
  // is checked.
  EXPECT_EQ(select_ready(arx, brx, std::nullopt).has_value(), true);
  EXPECT_EQ(brx.try_recv().value, "x");
  EXPECT_EQ(select_ready(arx, brx, std::nullopt), 0u);
  atx.reset();
  (void)arx.try_recv();
  // The channel is drained and has no sender, yet index 0 must come back rather than the
  // one-second timeout.
  EXPECT_EQ(select_ready(arx, brx, Clock::now() + 1s), 0u) << "a disconnected receiver is ready";
}

TEST(Select, NeitherReadyReceiverStarves) {
  auto [atx, arx] = unbounded<int>();
  auto [btx, brx] = unbounded<int>();
  for (int i = 0; i < 200; ++i) {
    atx.send(i);
    btx.send(i);
  }
  int picked[2] = {0, 0};
  // select_ready takes nothing out, so both receivers stay ready for all 200 picks; a fixed
  // preference would leave one count at 0.
  for (int i = 0; i < 200; ++i) ++picked[*select_ready(arx, brx, std::nullopt)];
  EXPECT_GT(picked[0], 0);
  EXPECT_GT(picked[1], 0);
}

TEST(Interrupt, ContainsCtrlCAnywhere) {
  const std::uint8_t with[] = {'a', 3, 'b'};
  const std::uint8_t without[] = {'a', 'b'};
  EXPECT_TRUE(contains_ctrl_c(with));
  EXPECT_FALSE(contains_ctrl_c(without));
}

// The threshold is 64 queued elements, end marker included: 64 stay, 65 go. With 63 chunks and a
// marker nothing is dropped and the result is false; with 70 and a marker all 71 go and the result
// is true, so the caller still learns of the end.
TEST(Interrupt, DiscardsOnlyAFlood) {
  struct Case {
    std::size_t chunks;
    bool end_marker;
    std::size_t after;  // chunks the program wrote after the interrupt
    std::size_t left;
    bool ends;
  };
  const Case cases[] = {{64, false, 0, 64, false}, {65, false, 0, 0, false}, {70, true, 0, 0, true},
                        {63, true, 0, 64, false},  {65, false, 3, 3, false}, {64, false, 3, 67, false}};
  for (const Case& c : cases) {
    auto [tx, rx] = bounded<TerminalOutput>(OUTPUT_CHANNEL_CAPACITY);
    for (std::size_t i = 0; i < c.chunks; ++i) tx.send(TerminalOutput::data({'y', '\n'}));
    if (c.end_marker) tx.send(TerminalOutput::end());
    // Taken before the later chunks are sent: 65 queued and 3 after leaves those 3, while 64 and 3
    // keeps all 67.
    const std::size_t queued_before = rx.len();
    for (std::size_t i = 0; i < c.after; ++i) tx.send(TerminalOutput::data({'$', ' '}));
    EXPECT_EQ(discard_flooded_output(rx, queued_before), c.ends) << c.chunks;
    EXPECT_EQ(rx.len(), c.left) << c.chunks;
  }
}

}  // namespace
}  // namespace tab
