// The feed's result must not depend on how the bytes are cut into calls, nor
// on which vector target decodes them.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "stream/stream.h"
#include "support/log_capture.h"
#include "support/recording_handler.h"

namespace {

// Log lines are compared along with events, so a cut may not add, lose or reword a message either.
struct Outcome {
  std::vector<std::string> events;
  std::vector<std::string> logs;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  for (const auto& e : o.events) os << "[" << e << "] ";
  for (const auto& l : o.logs) os << "{" << l << "} ";
  return os;
}

// Feeds `bytes` cut at the given offsets (ascending).
Outcome feedCut(const std::string& bytes, const std::vector<size_t>& cuts) {
  tvt::testing::LogCapture capture;
  tvt::Stream stream;
  tvt::testing::RecordingHandler handler;
  size_t from = 0;
  // Feeds the bytes from the last cut up to the new one, then moves the start. An offset below the
  // previous one would wrap the unsigned length to a huge value.
  auto feed = [&](size_t to) {
    stream.feed(handler, {reinterpret_cast<const uint8_t*>(bytes.data()) + from, to - from});
    from = to;
  };
  for (size_t cut : cuts) feed(cut);
  // The tail after the last cut; with no cuts this is the whole input in one call.
  feed(bytes.size());
  Outcome out{handler.events(), {}};
  for (const auto& p : capture.pieces()) out.logs.push_back(p.scope + ":" + p.message);
  return out;
}

std::string randomVt(std::mt19937& rng, size_t tokens) {
  // Mostly fragments rather than whole sequences, so that random joins give complete, broken and
  // nested sequences, as well as UTF-8 characters cut short or made of stray bytes.
  static const std::vector<std::string> kTokens = {
      "\x1b", "[", "]", "P", "_", "X", "^", "(", "1", "2", "38", ";", ":", "?", "$", "!", " ",
      "m", "H", "h", "q", "\\", "\x07", "\x18", "\x1a", "\x9b", "\x9c", "\x9d", "\x90", "\x9f",
      "\x98", "\x84", "\r", "\n", "\x05", "\x10", "\x7f", "\xe2\x82\xac", "\xe2", "\x82", "\xac",
      "\xf0\x9f\x98\x80", "\xf0", "\x9f", "\xed\xa0\x80", "\xc0", "\x80", "hello", "0;", "52;",
      "\x1b[", "\x1b]", "\x1b_G", "\x1b\\", "\x1bP", "99999", "abcdefghijklmnopqrstuvwxyz0123456789",
  };
  std::string out;
  for (size_t i = 0; i < tokens; ++i) {
    // About one token in ten is a single byte of any value, which reaches bytes the table does not
    // list.
    if (rng() % 10 == 0) {
      out += static_cast<char>(rng());
    } else {
      out += kTokens[rng() % kTokens.size()];
    }
  }
  return out;
}

std::vector<std::string> corpus() {
  // The fixed seed gives every caller the same inputs and lets a failure be repeated.
  std::mt19937 rng(42);
  std::vector<std::string> inputs;
  for (int i = 0; i < 200; ++i) inputs.push_back(randomVt(rng, 1 + rng() % 30));
  return inputs;
}

TEST(FeedSplit, EverySplitPointAndOneBytePerCallMatchWholeInput) {
  for (const std::string& input : corpus()) {
    const Outcome whole = feedCut(input, {});
    // Cuts run from 1 to size - 1, so neither call is empty.
    for (size_t cut = 1; cut < input.size(); ++cut) {
      ASSERT_EQ(feedCut(input, {cut}), whole) << "cut at " << cut;
    }
    std::vector<size_t> every;
    for (size_t i = 1; i < input.size(); ++i) every.push_back(i);
    ASSERT_EQ(feedCut(input, every), whole);
  }
}

TEST(FeedSplit, ChunkBoundariesInsideLongInput) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::string input;
    while (input.size() < 3 * tvt::Stream::kChunkSize) input += randomVt(rng, 50);
    const Outcome whole = feedCut(input, {});
    std::vector<size_t> cuts;
    // The first cut falls at 1 to 500 and the steps vary from 1 to 2000, so call boundaries drift
    // against the stream's own chunk boundaries instead of lining up with them.
    for (size_t at = 1 + rng() % 500; at < input.size(); at += 1 + rng() % 2000) cuts.push_back(at);
    ASSERT_EQ(feedCut(input, cuts), whole);
  }
}

TEST(FeedSplit, EveryVectorTargetGivesTheSameOutcome) {
  std::vector<std::string> inputs = corpus();
  std::string text;
  // Every seventh piece, beginning with the first, is multibyte text and a style sequence between
  // runs of ASCII.
  for (int i = 0; i < 400; ++i) text += i % 7 ? "plain ascii line of text " : "\xe4\xb8\xad\xf0\x9f\x98\x80\x1b[1m";
  inputs.push_back(text);
  // Zero lifts any override, so the expected outcomes come from the library's own choice of
  // target.
  hwy::SetSupportedTargetsForTest(0);
  std::vector<Outcome> expected;
  for (const auto& in : inputs) expected.push_back(feedCut(in, {}));
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (size_t i = 0; i < inputs.size(); ++i) {
      ASSERT_EQ(feedCut(inputs[i], {}), expected[i]) << hwy::TargetName(target);
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace
