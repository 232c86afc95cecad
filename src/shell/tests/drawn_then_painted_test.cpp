/*
 * Feeds sequences of events to a DrawnThenPainted and checks when it runs its work: after a page
 * draw followed by a paint, straight after a draw that leaves nothing to paint, or at the
 * deadline. The events are plain calls made in a fixed order, so no window or timer is needed.
 */
#include "shell/drawn_then_painted.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

enum class Event { Painted, PageDrawn, PageDrawnNothingToPaint, Deadline };

struct Case {
  std::string name;
  std::vector<Event> events;
  bool done;
};

// Both kinds of page draw are the same call; its argument says whether a paint is still to be
// waited for.
void apply(DrawnThenPainted& wait, Event event) {
  switch (event) {
    case Event::Painted:
      wait.painted();
      break;
    case Event::PageDrawn:
      wait.page_drawn(true);
      break;
    case Event::PageDrawnNothingToPaint:
      wait.page_drawn(false);
      break;
    case Event::Deadline:
      wait.deadline();
      break;
  }
}

TEST(DrawnThenPainted, RunsOnceThePageHasDrawnAndTheWindowPaintedAfterIt) {
  // A paint counts only when it follows the draw: Painted then PageDrawn is still waiting, because
  // that paint showed the older picture.
  const std::vector<Case> cases = {
      {"nothing yet", {}, false},
      {"drawn, not yet painted", {Event::PageDrawn}, false},
      {"a paint of the older picture", {Event::Painted}, false},
      {"painted before and not since", {Event::Painted, Event::PageDrawn}, false},
      {"drawn, then painted", {Event::PageDrawn, Event::Painted}, true},
      {"drawn with nothing to paint", {Event::PageDrawnNothingToPaint}, true},
      {"the deadline before the page drew", {Event::Deadline}, true},
      {"the deadline while waiting for the paint", {Event::PageDrawn, Event::Deadline}, true},
  };
  for (const auto& c : cases) {
    int runs = 0;
    DrawnThenPainted wait([&runs] { ++runs; });
    for (Event e : c.events) apply(wait, e);
    EXPECT_EQ(wait.done(), c.done) << c.name;
    EXPECT_EQ(runs, c.done ? 1 : 0) << c.name;
  }
}

TEST(DrawnThenPainted, RunsItsWorkOnlyOnceWhateverComesAfter) {
  int runs = 0;
  DrawnThenPainted wait([&runs] { ++runs; });
  wait.page_drawn(true);
  EXPECT_TRUE(wait.waiting_for_paint());
  wait.painted();
  // A second paint, the deadline and another draw all arrive after the work has run; they must
  // neither run it again nor start a new wait.
  wait.painted();
  wait.deadline();
  wait.page_drawn(true);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(wait.waiting_for_paint());
}

}  // namespace
}  // namespace shell
