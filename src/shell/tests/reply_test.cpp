/*
 * Checks that a Reply delivers one outcome to its callback, however many answers are given. Copies
 * share that one answer: the first wins, and a Reply dropped unanswered delivers a failure naming
 * the command. Recorder collects the outcomes in the order they arrive.
 */
#include "shell/reply.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace shell {
namespace {

struct Recorder {
  std::vector<InvokeOutcome> outcomes;
  Reply reply(const char* command = "cmd") {
    return Reply(command, [this](InvokeOutcome o) { outcomes.push_back(std::move(o)); });
  }
};

TEST(Reply, FirstAnswerWinsAndLaterOnesAreDropped) {
  Recorder r;
  {
    // The scope ends before the checks, so an extra outcome from destroying the handles would be
    // counted too.
    Reply reply = r.reply();
    Reply copy = reply;
    reply.ok({{"a", 1}});
    copy.fail("late");
    reply.ok(2);
  }
  ASSERT_EQ(r.outcomes.size(), 1u);
  EXPECT_TRUE(r.outcomes[0].ok);
  EXPECT_EQ(std::get<nlohmann::json>(r.outcomes[0].value), nlohmann::json({{"a", 1}}));
}

TEST(Reply, DroppedUnansweredFailsNamingTheCommand) {
  Recorder r;
  { Reply reply = r.reply("spawn_tab"); }
  ASSERT_EQ(r.outcomes.size(), 1u);
  EXPECT_FALSE(r.outcomes[0].ok);
  EXPECT_EQ(r.outcomes[0].error, "spawn_tab ended without a reply");
}

TEST(Reply, BytesAndErrorsKeepTheirForm) {
  Recorder r;
  r.reply().ok_bytes({0, 255});
  r.reply().fail("tab 3 not found");
  ASSERT_EQ(r.outcomes.size(), 2u);
  EXPECT_EQ(std::get<Bytes>(r.outcomes[0].value), (Bytes{0, 255}));
  EXPECT_FALSE(r.outcomes[1].ok);
  EXPECT_EQ(r.outcomes[1].error, "tab 3 not found");
}

TEST(Reply, RacingAnswersFromThreadsDeliverOnce) {
  std::atomic<int> delivered{0};
  {
    Reply reply("race", [&](InvokeOutcome) { ++delivered; });
    std::vector<std::thread> threads;
    // Each thread holds its own copy of the handle, and the eight answers compete for one
    // delivery.
    for (int i = 0; i < 8; ++i) threads.emplace_back([reply, i] { reply.ok(i); });
    for (auto& t : threads) t.join();
  }
  EXPECT_EQ(delivered.load(), 1);
}

}  // namespace
}  // namespace shell
