/*
 * Checks the drag target list, the point lookup and tear-off placement against hand-built frames.
 * A frame starts out visible, unminimized and fully known, and a test then spoils single fields,
 * so an omission can be traced to one cause.
 */
#include "window_pool/drag_targets.h"

#include <gtest/gtest.h>

namespace window_pool {
namespace {

// The inner position is inset by 2 and 30 physical pixels, so confusing it with the outer one
// would show in the results.
WindowFrame frame(std::string label, double x, double y, double w, double h, double scale = 1.0) {
  return WindowFrame{std::move(label), true, false, scale, PhysicalPoint{x, y}, PhysicalSize{w, h},
                     PhysicalPoint{x + 2, y + 30}};
}

const InUse all_in_use = [](const std::string&) { return true; };

std::vector<std::string> labels(const std::vector<wire::DragTarget>& targets) {
  std::vector<std::string> out;
  for (const auto& t : targets) out.push_back(t.label);
  return out;
}

TEST(DragTargets, DividesByTheWindowsScaleFactor) {
  // At scale 2 the inner position 202, 130 becomes 101, 65, and the outer frame is halved in the
  // same way.
  const auto targets = drag_targets({frame("a", 200, 100, 1920, 1200, 2.0)}, "", all_in_use, {});
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].x, 100);
  EXPECT_EQ(targets[0].y, 50);
  EXPECT_EQ(targets[0].w, 960);
  EXPECT_EQ(targets[0].h, 600);
  EXPECT_EQ(targets[0].content_x, 101);
  EXPECT_EQ(targets[0].content_y, 65);
}

TEST(DragTargets, LeavesOutExcludedHiddenMinimizedNotInUseAndFailedQueries) {
  std::vector<WindowFrame> frames = {frame("self", 0, 0, 10, 10), frame("hidden", 0, 0, 10, 10),
                                     frame("minimized", 0, 0, 10, 10), frame("unknown-min", 0, 0, 10, 10),
                                     frame("no-size", 0, 0, 10, 10), frame("reserve", 0, 0, 10, 10),
                                     frame("ok", 0, 0, 10, 10)};
  // Together with the excluded "self" and the unused "reserve", each frame but "ok" has exactly
  // one reason to be dropped. The unset minimized state is rejected just like a true one.
  frames[1].visible = false;
  frames[2].minimized = true;
  frames[3].minimized.reset();
  frames[4].outer_size.reset();
  const InUse in_use = [](const std::string& l) { return l != "reserve"; };
  EXPECT_EQ(labels(drag_targets(frames, "self", in_use, {})), std::vector<std::string>{"ok"});
}

TEST(DragTargets, MostRecentlyFocusedFirstNeverFocusedLastInOrderMet) {
  const std::vector<WindowFrame> frames = {frame("n1", 0, 0, 1, 1), frame("b", 0, 0, 1, 1), frame("n2", 0, 0, 1, 1),
                                           frame("a", 0, 0, 1, 1)};
  // The ranks are a = 0, b = 1 and 2 for both n1 and n2, whose tie is settled by frame order.
  EXPECT_EQ(labels(drag_targets(frames, "", all_in_use, {"a", "b"})),
            (std::vector<std::string>{"a", "b", "n1", "n2"}));
}

TEST(WindowAtPoint, EdgesBelongToTheWindowAndMinimizedWindowsCount) {
  std::vector<WindowFrame> frames = {frame("w", 100, 100, 200, 100)};
  frames[0].minimized = true;
  struct Case {
    double x, y;
    std::optional<std::string> expected;
  };
  // The window spans x 100 to 300 and y 100 to 200, so two opposite corners hit, while 300.5 and
  // 99.9 fall just outside.
  const std::vector<Case> cases = {{100, 100, "w"}, {300, 200, "w"}, {300.5, 200, std::nullopt},
                                   {150, 99.9, std::nullopt}, {200, 150, "w"}};
  for (const Case& c : cases) EXPECT_EQ(window_at_point(frames, c.x, c.y, "", all_in_use), c.expected) << c.x << "," << c.y;
}

TEST(WindowAtPoint, SkipsExcludedHiddenAndNotInUseWindows) {
  std::vector<WindowFrame> frames = {frame("self", 0, 0, 50, 50), frame("hidden", 0, 0, 50, 50),
                                     frame("reserve", 0, 0, 50, 50)};
  // Visibility is unset here rather than false, to show that an unanswered query also hides the
  // window.
  frames[1].visible.reset();
  const InUse in_use = [](const std::string& l) { return l != "reserve"; };
  EXPECT_EQ(window_at_point(frames, 10, 10, "self", in_use), std::nullopt);
}

TEST(TearOff, CentresTheWindowOnTheScreenPoint) {
  const PhysicalPoint p = tear_off_position(500, 400, 800, 600);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 100);
}

TEST(TearOff, StaysInsideTheAreaItIsGiven) {
  struct Case {
    double sx, sy, w, h;
    double x, y;
  };
  const ScreenArea area{0, 0, 1600, 900};
  // Tracing the clamped rows: 880 - 300 = 580 is pulled up to 900 - 600 = 300; 1590 - 400 = 1190
  // is pulled left to 800 while 10 - 300 = -290 is raised to 0; -40 - 200 = -240 becomes 0 while
  // 500 - 150 = 350 already fits.
  const std::vector<Case> cases = {{500, 400, 800, 600, 100, 100},     // centred, inside
                                   {800, 880, 800, 600, 400, 300},     // near the bottom edge
                                   {1590, 10, 800, 600, 800, 0},       // past the top right corner
                                   {-40, 500, 400, 300, 0, 350},       // left of the screen
                                   {800, 450, 2000, 1000, 0, 0}};      // larger than the area
  for (const Case& c : cases) {
    const PhysicalPoint p = tear_off_position(c.sx, c.sy, c.w, c.h, area);
    EXPECT_EQ(p.x, c.x) << c.sx << "," << c.sy;
    EXPECT_EQ(p.y, c.y) << c.sx << "," << c.sy;
  }
  // An area that does not start at the origin: x = 2000 - 200 = 1800 lies within 1600 to 2480 and
  // stays, while y = 100 - 150 = -50 is raised to the area's top, 24.
  const PhysicalPoint offset = tear_off_position(2000, 100, 400, 300, ScreenArea{1600, 24, 1280, 1000});
  EXPECT_EQ(offset.x, 1800);
  EXPECT_EQ(offset.y, 24);
}

}  // namespace
}  // namespace window_pool
