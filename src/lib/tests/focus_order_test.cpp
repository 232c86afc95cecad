/*
 * Replays short lists of focus and destroy events on a new FocusOrder per row and compares its
 * snapshot, most recent label first.
 */
#include "lib/focus_order.h"

#include <gtest/gtest.h>

namespace {

using Labels = std::vector<std::string>;

struct Step {
  bool focus;  // false: destroyed
  const char* label;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  Labels expected;
};

TEST(FocusOrder, KeepsMostRecentlyFocusedFirstAndEachLabelOnce) {
  const std::vector<Case> cases = {
      {"empty at start", {}, {}},
      {"refocus moves to front", {{true, "A"}, {true, "B"}, {true, "A"}}, {"A", "B"}},
      {"destroy removes", {{true, "A"}, {true, "B"}, {true, "A"}, {false, "A"}}, {"B"}},
      {"destroying an unknown label changes nothing", {{true, "A"}, {false, "zzz"}}, {"A"}},
      {"focus after destroy comes back at front", {{true, "A"}, {true, "B"}, {false, "A"}, {true, "A"}}, {"A", "B"}},
  };
  for (const Case& c : cases) {
    lib::FocusOrder order;
    // Focusing A, B and A again goes from [A] to [B, A] to [A, B]: the old entry moves to the
    // front and no second one is added. Destroying A then leaves [B].
    for (const Step& s : c.steps) s.focus ? order.focused(s.label) : order.destroyed(s.label);
    EXPECT_EQ(order.snapshot(), c.expected) << c.name;
  }
}

}  // namespace
