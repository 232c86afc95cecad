/*
 * Checks when ProgressMeter says a report is due, using a clock the test moves by hand. reports()
 * plays a list of steps into a new meter and collects the transferred total at each due report, so
 * a case compares both the number of reports and their values.
 */
#include "sftp/progress_meter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

// A step of a copy: bytes landed, or (bytes 0) a tree file finished, after
// the clock moved by `advance`.
struct Step {
  std::chrono::milliseconds advance;
  std::uint64_t bytes;
};

std::vector<std::uint64_t> reports(bool tree, const std::vector<Step>& steps) {
  auto now = std::chrono::steady_clock::time_point{};
  // The meter reads now by reference, so each advance in the loop is seen without any real
  // waiting.
  sftp::ProgressMeter meter([&] { return now; });
  if (tree) meter.start_tree();
  std::vector<std::uint64_t> out;
  for (const auto& step : steps) {
    now += step.advance;
    const bool due = step.bytes > 0 ? meter.add(step.bytes) : meter.file_finished();
    if (due) out.push_back(meter.transferred());
  }
  return out;
}

TEST(ProgressMeter, ReportsEveryStepOfBytesAndTreeFilesAtMostEveryInterval) {
  struct Case {
    const char* what;
    bool tree;
    std::vector<Step> steps;
    std::vector<std::uint64_t> expected;
  };
  const std::uint64_t chunk = sftp::TRANSFER_CHUNK_BYTES;
  std::vector<Step> mib(16, Step{0ms, chunk});
  std::vector<Step> small_files;
  for (int i = 0; i < 10; ++i) {
    small_files.push_back({40ms, 10});
    // Zero bytes mark the end of the file whose 10 bytes landed in the step before, at the same
    // instant.
    small_files.push_back({0ms, 0});
  }
  // In the last case the byte report comes at 90 ms. The file ending at 110 ms is only 20 ms later
  // and stays silent; the one at 200 ms is 110 ms later and reports the unchanged total.
  const Case cases[] = {
      {"1 MiB in chunks", false, mib, {524288, 1048576}},
      {"single files never report on time", false, {{500ms, 10}, {500ms, 0}}, {}},
      // Files end at 40, 80, 120 ... ms; reports at 120, 240, 360 ms.
      {"small files of a tree", true, small_files, {30, 60, 90}},
      {"a byte report restarts the interval", true, {{90ms, 524288}, {20ms, 0}, {90ms, 0}}, {524288, 524288}},
  };
  for (const auto& c : cases) EXPECT_EQ(reports(c.tree, c.steps), c.expected) << c.what;
}

}  // namespace
