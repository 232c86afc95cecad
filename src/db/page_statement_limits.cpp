/*
 * Bounds what one statement may cost: SQLite rejects oversized values, and a progress handler
 * compares a steady clock with the deadline that start() sets. Once that has passed, expired()
 * sets timed_out_, which breach() later reads to word the error. start() has to come before each
 * statement, or the previous deadline and flag still apply.
 */
#include "db/page_statement_limits.h"

#include <sqlite3.h>

#include "db/sqlite_handle.h"

namespace db {
namespace {

// Virtual-machine steps between two looks at the clock: well under a
// millisecond of work.
constexpr int k_steps_per_check = 10000;

std::string mib(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

void PageStatementLimits::install(SqliteHandle& handle) {
  handle.set_limit(SQLITE_LIMIT_LENGTH, static_cast<int>(k_value_limit));
  handle.set_progress_handler(k_steps_per_check, &PageStatementLimits::check, this);
}

void PageStatementLimits::start() {
  deadline_ = std::chrono::steady_clock::now() + time_limit_;
  timed_out_ = false;
}

std::string PageStatementLimits::breach(int code) const {
  // SQLite also reports SQLITE_INTERRUPT for other interrupts, so the flag must confirm that the
  // deadline caused this one.
  if (code == SQLITE_INTERRUPT && timed_out_) {
    return stopped();
  }
  if (code == SQLITE_TOOBIG) {
    return "a value larger than " + mib(k_value_limit) + " is not allowed in statements from the page";
  }
  return {};
}

std::string PageStatementLimits::result_too_large() {
  return "a result larger than " + mib(k_result_limit) + " is not allowed in statements from the page";
}

std::string PageStatementLimits::stopped() const {
  return "a statement from the page was stopped after " + std::to_string(time_limit_.count()) + " seconds";
}

bool PageStatementLimits::expired() {
  if (std::chrono::steady_clock::now() < deadline_) return false;
  timed_out_ = true;
  return true;
}

// A nonzero return makes SQLite abandon the running statement with SQLITE_INTERRUPT.
int PageStatementLimits::check(void* self) { return static_cast<PageStatementLimits*>(self)->expired() ? 1 : 0; }

}  // namespace db
