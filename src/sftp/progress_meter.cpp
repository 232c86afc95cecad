/*
 * Counts transferred bytes and tells the caller when to report, by bytes or by time; the time rule
 * stays off until start_tree has run.
 */
#include "sftp/progress_meter.h"

#include <utility>

namespace sftp {

ProgressMeter::ProgressMeter(Clock clock) : clock_(std::move(clock)) {}

void ProgressMeter::start_tree() { last_event_time_ = clock_(); }

bool ProgressMeter::add(std::uint64_t bytes) {
  transferred_ += bytes;
  if (transferred_ - last_emitted_ < PROGRESS_BYTES_STEP) return false;
  last_emitted_ = transferred_;
  // A report by bytes also restarts the interval that file_finished waits for. With full
  // 65536-byte pieces, it falls due on every eighth.
  if (last_event_time_) last_event_time_ = clock_();
  return true;
}

bool ProgressMeter::file_finished() {
  if (!last_event_time_) return false;
  const auto now = clock_();
  if (now - *last_event_time_ < PROGRESS_MIN_INTERVAL) return false;
  last_event_time_ = now;
  return true;
}

}  // namespace sftp
