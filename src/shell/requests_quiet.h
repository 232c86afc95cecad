#pragma once
// Work that must not compete with a page's start: while a page starts it
// asks the backend for one thing after another (its settings, the pages of
// a long address book, the first sync), and when it stops asking, its start
// is over.

#include <chrono>
#include <functional>
#include <optional>

namespace shell {

using RequestClock = std::chrono::steady_clock;

struct QuietWait {
  // How long the page must have asked nothing.
  RequestClock::duration quiet;
  // The wait ends by then in any case: a page can go on asking for good (a tab whose output never stops).
  RequestClock::duration at_most;
};

// How much longer to wait, or nothing once the wait is over: the page has
// asked nothing for `wait.quiet`, or `wait.at_most` has passed since
// `started`, or the page is gone (`last_request` is empty).
std::optional<RequestClock::duration> quiet_wait_left(RequestClock::time_point now, RequestClock::time_point started,
                                                      std::optional<RequestClock::time_point> last_request,
                                                      const QuietWait& wait);

// Runs `then` as run_when_idle does once the wait is over. `last_request`
// answers when the page last asked, or nothing once the page is gone. Main thread only.
void after_requests_quiet(std::function<std::optional<RequestClock::time_point>()> last_request, QuietWait wait,
                          std::function<void()> then);

}  // namespace shell
