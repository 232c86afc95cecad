/*
 * Checks on GLib's main loop when the page last made a request, and queues the given work for idle
 * time once the wait is over. A waiter on the heap carries the callbacks and the start time from
 * one timer to the next. Each check either arms one new timer with it or deletes it, so it is
 * freed once.
 */
#include "shell/requests_quiet.h"

#include <glib.h>

#include <algorithm>
#include <utility>

#include "shell/after_page_drawn.h"

namespace shell {
namespace {

struct QuietWaiter {
  std::function<std::optional<RequestClock::time_point>()> last_request;
  QuietWait wait;
  std::function<void()> then;
  RequestClock::time_point started = RequestClock::now();
};

void check_later(QuietWaiter* waiter, RequestClock::duration left);

gboolean on_check(gpointer data) {
  auto* waiter = static_cast<QuietWaiter*>(data);
  const auto left = quiet_wait_left(RequestClock::now(), waiter->started, waiter->last_request(), waiter->wait);
  if (left) {
    check_later(waiter, *left);
  } else {
    // Moved out first, as the waiter that holds it is deleted next.
    run_when_idle(std::move(waiter->then));
    delete waiter;
  }
  return G_SOURCE_REMOVE;
}

// One timer at a time, set for when the page would have been quiet long
// enough: requests that come meanwhile only move the next check.
void check_later(QuietWaiter* waiter, RequestClock::duration left) {
  // Rounded up so that the check does not come early: 1.2 ms left sets 2 ms.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  g_timeout_add(static_cast<guint>(std::max<long long>(1, ms)), on_check, waiter);
}

}  // namespace

std::optional<RequestClock::duration> quiet_wait_left(RequestClock::time_point now, RequestClock::time_point started,
                                                      std::optional<RequestClock::time_point> last_request,
                                                      const QuietWait& wait) {
  if (!last_request) return std::nullopt;
  // With quiet 2 s and at_most 10 s, a request 9 s after the start ends the wait at 10 s, not 11
  // s.
  const RequestClock::time_point end = std::min(*last_request + wait.quiet, started + wait.at_most);
  if (now >= end) return std::nullopt;
  return end - now;
}

void after_requests_quiet(std::function<std::optional<RequestClock::time_point>()> last_request, QuietWait wait,
                          std::function<void()> then) {
  auto* waiter = new QuietWaiter{std::move(last_request), wait, std::move(then)};
  // The first check is made at once: a page already quiet needs no timer.
  on_check(waiter);
}

}  // namespace shell
