#pragma once
// How much one statement from the page may take on its connection: its
// time, the size of one value and the size of its whole result. The page's
// own statements stay far below all three; without them one endless
// recursive query holds the single SQL worker for good, and one
// zeroblob(900000000) takes gigabytes.
#include <chrono>
#include <cstddef>
#include <string>

namespace db {

class SqliteHandle;

class PageStatementLimits {
 public:
  static constexpr std::chrono::seconds k_time_limit{10};
  explicit PageStatementLimits(std::chrono::seconds time_limit = k_time_limit) : time_limit_(time_limit) {}
  static constexpr std::size_t k_value_limit = std::size_t{8} << 20;
  static constexpr std::size_t k_result_limit = std::size_t{32} << 20;

  // Caps the connection's values at k_value_limit and makes this object its
  // progress handler; it must outlive the handle.
  void install(SqliteHandle& handle);

  // Starts the clock of a statement.
  void start();

  // The page's text for a statement that failed because of a limit (SQLite's
  // result code `code`), or empty when it failed for another reason.
  std::string breach(int code) const;

  // Whether the statement's time is up; a statement past it counts as stopped.
  bool expired();

  static std::string result_too_large();
  std::string stopped() const;

 private:
  static int check(void* self);

  std::chrono::seconds time_limit_;
  std::chrono::steady_clock::time_point deadline_{};
  bool timed_out_ = false;
};

}  // namespace db
