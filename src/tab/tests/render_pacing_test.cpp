// Frames of real local tabs under a clock the test moves by hand: what the
// pacing sends is decided by the clock and the acknowledgements alone, so
// these tests count frames instead of timing them.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include "tab/local_spawn.h"
#include "tab/tests/tab_test_support.h"

namespace tab {
namespace {

using namespace std::chrono_literals;
using testing::RecordedEvent;
using testing::TabHarness;
using testing::bytes_of;

constexpr std::uint16_t COLS = 40;
constexpr std::uint16_t ROWS = 10;

// Stands still until the test moves it.
class HandClock {
 public:
  void advance(Clock::duration by) { *ticks_ += by.count(); }
  std::function<Clock::time_point()> source() const {
    return [ticks = ticks_] { return Clock::time_point(Clock::duration(ticks->load())); };
  }

 private:
  std::shared_ptr<std::atomic<Clock::rep>> ticks_ =
      std::make_shared<std::atomic<Clock::rep>>(Clock::duration(1h).count());
};

struct PacedTabs {
  TabHarness h;
  HandClock clock;
  // Cleared to stand in for a page that has stopped acknowledging.
  std::shared_ptr<std::atomic<bool>> acknowledging = std::make_shared<std::atomic<bool>>(true);

  PacedTabs() {
    std::weak_ptr<TabRegistry> weak = h.registry;
    h.emitter->on_event = [weak, acknowledging = acknowledging](const RecordedEvent& e) {
      if (e.name != "terminal:render" || !acknowledging->load()) return;
      if (auto registry = weak.lock()) registry->ack_render(e.payload["tab_id"], e.payload["generation"]);
    };
  }
  ~PacedTabs() {
    for (const auto& info : h.registry->list()) {
      (void)h.registry->close(info.id);
      h.wait_exit(info.id);
    }
  }

  // A tab running `program`, on the hand clock, once its loop runs: the
  // loop's pacing starts from the clock's time then.
  std::uint64_t spawn(const std::string& program) {
    TabServices services = h.services();
    services.clock = clock.source();
    LocalTabRequest request;
    request.window_label = "main";
    request.cols = COLS;
    request.rows = ROWS;
    request.shell = program;
    request.scrollback_lines = 100;
    auto id = spawn_local_tab(h.registry, services, request, h.config);
    EXPECT_TRUE(id) << lib::to_string(id.error());
    if (!id) return 0;
    screen(id.value());
    return id.value();
  }

  std::vector<RecordedEvent> frames(std::uint64_t id) {
    std::vector<RecordedEvent> found;
    for (auto& e : h.emitter->events()) {
      if (e.name == "terminal:render" && e.payload["tab_id"] == id) found.push_back(std::move(e));
    }
    return found;
  }
  std::optional<RecordedEvent> wait_frame(std::uint64_t id, const std::function<bool(const RecordedEvent&)>& match) {
    return h.emitter->wait_for([&](const RecordedEvent& e) {
      return e.name == "terminal:render" && e.payload["tab_id"] == id && match(e);
    });
  }
  std::optional<RecordedEvent> wait_generation(std::uint64_t id, std::uint64_t generation) {
    return wait_frame(id, [generation](const RecordedEvent& e) { return e.payload["generation"] == generation; });
  }

  // The text of the scrollback and the screen, read through the tab's loop:
  // once it shows some output, that output has been fed and the loop has
  // decided on a frame.
  std::string screen(std::uint64_t id) {
    auto text = h.registry->copy_selection_text(id, 0, 0, COLS - 1, std::numeric_limits<std::uint32_t>::max());
    return text ? text.value() : "";
  }
  bool wait_screen_shows(std::uint64_t id, const std::string& text) {
    for (int attempt = 0; attempt < 3000; ++attempt) {
      if (screen(id).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // Two round trips through the tab's loop, so the decisions after the
  // events before them have been taken.
  void settle(std::uint64_t id) {
    screen(id);
    screen(id);
  }
};

// A keystroke after a quiet spell leaves the screen as it was until the
// program answers, so it spends no frame of its own: the first frame after
// it carries the echo, at once. What follows within the frame interval goes
// out together when the interval ends, at that instant of the clock.
TEST(RenderPacing, TheFirstFrameAfterAKeystrokeCarriesItsEcho) {
  PacedTabs t;
  const std::uint64_t id = t.spawn("cat");
  t.clock.advance(1s);
  ASSERT_TRUE(t.h.registry->write_input(id, bytes_of("a")));
  // The clock stands still from here: only an immediate frame can show up.
  const auto first = t.wait_generation(id, 1);
  ASSERT_TRUE(first);
  EXPECT_TRUE(testing::frame_has_row(*first, "a"));

  ASSERT_TRUE(t.h.registry->write_input(id, bytes_of("bcd\r")));
  ASSERT_TRUE(t.wait_screen_shows(id, "abcd\nabcd"));  // the echo and cat's copy of the line
  t.clock.advance(8ms - 1us);
  t.settle(id);
  EXPECT_EQ(t.frames(id).size(), 1u);
  t.clock.advance(1us);
  const auto together = t.wait_generation(id, 2);
  ASSERT_TRUE(together);
  const auto rows = testing::frame_rows(together->payload);
  EXPECT_EQ(rows[0], "abcd");
  EXPECT_EQ(rows[1], "abcd");
}

// Typing into a view scrolled back returns it to the bottom, which changes
// the screen: that shows at once, in a frame sent before the echo exists.
TEST(RenderPacing, TypingIntoAScrolledBackViewShowsTheBottomAtOnce) {
  PacedTabs t;
  const std::uint64_t id = t.spawn("cat");
  for (int i = 0; i < 20; ++i) {
    const std::string line = "line " + std::to_string(i);
    ASSERT_TRUE(t.h.registry->write_input(id, bytes_of(line + "\r")));
    ASSERT_TRUE(t.wait_screen_shows(id, line + "\n" + line));  // the echo and cat's copy
  }
  t.clock.advance(1s);
  ASSERT_TRUE(t.wait_frame(id, [](const RecordedEvent& e) { return testing::frame_has_row(e, "line 19"); }));
  ASSERT_TRUE(t.h.registry->scroll(id, {wire::ScrollKindWire::Kind::PageUp, 0}));
  t.clock.advance(1s);
  const auto scrolled = t.wait_frame(id, [](const RecordedEvent& e) {
    return e.payload["viewport_top"] < e.payload["scrollback_total"].get<std::uint64_t>() - ROWS;
  });
  ASSERT_TRUE(scrolled);
  const std::uint64_t seen = scrolled->payload["generation"];

  t.clock.advance(1s);
  ASSERT_TRUE(t.h.registry->write_input(id, bytes_of("x")));
  const auto bottom = t.wait_frame(id, [seen](const RecordedEvent& e) {
    return e.payload["generation"] > seen &&
           e.payload["viewport_top"] == e.payload["scrollback_total"].get<std::uint64_t>() - ROWS;
  });
  ASSERT_TRUE(bottom);
  EXPECT_EQ(bottom->payload["generation"], seen + 1);
  EXPECT_FALSE(testing::frame_has_row(*bottom, "x"));
}

// A tab flooded by `yes` sends one frame per interval of the clock and none
// while two wait for acknowledgement, short of the one-second rule; another
// tab's echo still goes out at once meanwhile.
TEST(RenderPacing, AFloodIsCoalescedToThePacingAndLeavesOtherTabsAlone) {
  PacedTabs t;
  const std::uint64_t flood = t.spawn("yes");
  const std::uint64_t typed = t.spawn("cat");
  ASSERT_TRUE(t.wait_screen_shows(flood, "y\ny\ny"));
  for (std::uint64_t generation = 1; generation <= 3; ++generation) {
    t.clock.advance(8ms);
    ASSERT_TRUE(t.wait_generation(flood, generation));
    t.settle(flood);
    EXPECT_EQ(t.frames(flood).size(), generation);
  }

  ASSERT_TRUE(t.h.registry->write_input(typed, bytes_of("z")));
  const auto echo = t.wait_generation(typed, 1);
  ASSERT_TRUE(echo);
  EXPECT_TRUE(testing::frame_has_row(*echo, "z"));
  t.settle(flood);
  EXPECT_EQ(t.frames(flood).size(), 3u);

  t.acknowledging->store(false);
  for (std::uint64_t generation = 4; generation <= 5; ++generation) {
    t.clock.advance(8ms);
    ASSERT_TRUE(t.wait_generation(flood, generation));
  }
  t.clock.advance(500ms);
  t.settle(flood);
  EXPECT_EQ(t.frames(flood).size(), 5u);
  t.clock.advance(500ms);
  EXPECT_TRUE(t.wait_generation(flood, 6));
}

}  // namespace
}  // namespace tab
