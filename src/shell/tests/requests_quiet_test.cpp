/*
 * Checks the wait that holds work back until a page has stopped making requests. quiet_wait_left
 * is tested with fixed times: it gives the time still to wait, or nullopt when the work may run.
 * after_requests_quiet is then run on the GLib main loop, which the test has to turn by hand for
 * the work to run.
 */
#include "shell/requests_quiet.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace shell {
namespace {

using namespace std::chrono_literals;

struct Case {
  std::string name;
  RequestClock::duration since_start;
  std::optional<RequestClock::duration> last_request_since_start;
  std::optional<RequestClock::duration> left;
};

TEST(QuietWaitLeft, EndsOnceThePageHasAskedNothingForAWhileOrAtTheBound) {
  // The smaller of two remainders counts: a request at 900ms seen at 1s leaves 900 + 300 - 1000 =
  // 200ms, while at 9.9s the 10s bound leaves 100ms rather than 300ms.
  const QuietWait wait{300ms, 10s};
  const std::vector<Case> cases = {
      {"asked just now", 1s, 1s, 300ms},
      {"asked a moment ago", 1s, 900ms, 200ms},
      {"quiet long enough", 1s, 500ms, std::nullopt},
      {"quiet exactly long enough", 1s, 700ms, std::nullopt},
      {"asked nothing since the wait began", 300ms, 0ms, std::nullopt},
      {"still asking near the bound", 9900ms, 9900ms, 100ms},
      {"still asking at the bound", 10s, 10s, std::nullopt},
      {"the page is gone", 1s, std::nullopt, std::nullopt},
  };
  const RequestClock::time_point started{};
  for (const Case& c : cases) {
    std::optional<RequestClock::time_point> last;
    if (c.last_request_since_start) last = started + *c.last_request_since_start;
    EXPECT_EQ(quiet_wait_left(started + c.since_start, started, last, wait), c.left) << c.name;
  }
}

// On the real main loop: the wait runs its work once, not before the page
// has been quiet for the quiet time, and at once when the page is gone.
TEST(AfterRequestsQuiet, RunsTheWorkOnceThePageIsQuietOrGone) {
  struct Run {
    std::optional<RequestClock::time_point> last_request;
    std::optional<RequestClock::time_point> ran;
  };
  // Lies in the future, so a wait that counted from its own start would end at 150ms, before the
  // 250ms required below.
  const auto asked_at = RequestClock::now() + 100ms;
  std::vector<Run> runs = {{asked_at, std::nullopt}, {std::nullopt, std::nullopt}};
  // The callbacks keep references to the elements, so runs must not grow or move after this.
  for (Run& run : runs) {
    after_requests_quiet([&run] { return run.last_request; }, QuietWait{150ms, 60s},
                         [&run] { run.ran = RequestClock::now(); });
  }
  const auto give_up = RequestClock::now() + 60s;
  while (!(runs[0].ran && runs[1].ran) && RequestClock::now() < give_up) {
    g_main_context_iteration(nullptr, TRUE);
  }
  ASSERT_TRUE(runs[0].ran && runs[1].ran) << "a quiet wait never ended";
  EXPECT_GE(*runs[0].ran, asked_at + 150ms);
}

}  // namespace
}  // namespace shell
