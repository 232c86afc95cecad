#include "ssh/channel_refusal.h"

#include <gtest/gtest.h>

namespace ssh {
namespace {

TEST(ChannelRefusalTest, ReadsTheCodeAndTheServersWords) {
  const auto refusal = channel_refusal("Channel opening failure: channel 43 error (1) only one 'session' channel allowed");
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->code, OPEN_ADMINISTRATIVELY_PROHIBITED);
  EXPECT_EQ(refusal->words, "only one 'session' channel allowed");
  EXPECT_TRUE(refusal->refuses_kind());
  EXPECT_FALSE(refusal->name_unresolved());
}

TEST(ChannelRefusalTest, TellsANameThatDidNotResolveFromOtherFailures) {
  struct Case {
    const char* text;
    bool unresolved;
    bool refuses_kind;
  };
  for (const Case& c : {Case{"Channel opening failure: channel 3 error (2) Name or service not known", true, false},
                        Case{"Channel opening failure: channel 3 error (2) Temporary failure in name resolution", true,
                             false},
                        Case{"Channel opening failure: channel 3 error (2) connect failed: Connection refused", false,
                             false},
                        // A name-like text under another code is no resolver's answer.
                        Case{"Channel opening failure: channel 3 error (1) Name or service not known", false, true},
                        Case{"Channel opening failure: channel 3 error (3) unknown channel type", false, true}}) {
    SCOPED_TRACE(c.text);
    const auto refusal = channel_refusal(c.text);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->name_unresolved(), c.unresolved);
    EXPECT_EQ(refusal->refuses_kind(), c.refuses_kind);
  }
}

TEST(ChannelRefusalTest, OtherFailuresAreNoRefusal) {
  for (const char* text : {"Socket error: disconnected", "Channel opening failure: channel 3 error (x) y",
                           "Channel opening failure: channel 3 error (99999999999) y",
                           "Channel opening failure: channel 3 error (", ""}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(channel_refusal(text));
  }
}

}  // namespace
}  // namespace ssh
