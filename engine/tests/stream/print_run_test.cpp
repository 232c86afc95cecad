// A handler that takes runs of printable code points receives the same
// characters and controls, in the same order, as one printing code point by
// code point; each run stops at a control.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "stream/stream.h"
#include "support/recording_handler.h"

namespace {

using Events = std::vector<std::string>;

class RunRecordingHandler : public tvt::testing::RecordingHandler {
 public:
  void printRun(std::span<const uint32_t> codepoints) {
    ++runs_;
    for (uint32_t cp : codepoints) {
      EXPECT_GE(cp, 0x20u);
      EXPECT_NE(cp, 0x7Fu);
      print(cp);
    }
  }
  int runs() const { return runs_; }

 private:
  int runs_ = 0;
};

template <class H>
Events feed(H& handler, std::string_view input) {
  tvt::Stream stream;
  stream.feed(handler, std::span(reinterpret_cast<const uint8_t*>(input.data()), input.size()));
  return handler.events();
}

struct Case {
  std::string input;
  int runs;
};

TEST(StreamPrintRun, RunsCarryWhatPrintingOneByOneWould) {
  const Case cases[] = {
      {"plain text only", 1},
      {"ab\r\ncd", 2},
      {"ab\x7f" "cd", 2},  // DEL is dropped between two runs
      {"x\x1b[1mbold\x1b[0m\r\n", 2},
      {"\xe4\xb8\xad\xe6\x96\x87 caf\xc3\xa9 \xf0\x9f\x98\x80\n", 1},
      {"bad \xff byte", 1},  // U+FFFD is printable
      {"\x07\x08\x09", 0},
      {"\xc2\x9b" "C1 as text", 1},
      {std::string(70000, 'a'), 18},  // one run per 4096-byte chunk of the feed
  };
  for (const Case& c : cases) {
    tvt::testing::RecordingHandler one_by_one;
    RunRecordingHandler runs;
    EXPECT_EQ(feed(runs, c.input), feed(one_by_one, c.input)) << c.input.substr(0, 40);
    EXPECT_EQ(runs.runs(), c.runs) << c.input.substr(0, 40);
  }
}

}  // namespace
