/*
 * Feeds escape sequences to OscScanner and compares the notifications, colour queries and working
 * directory it returns, then checks the colour reply text and the rate limit of NotificationGate.
 * The table tests build a new scanner for each case, so no state leaks from one to the next. The
 * gate tests pass their own time points and need no waiting.
 */
#include "osc_notify/osc_scanner.h"

#include <gtest/gtest.h>

#include <string_view>

#include "osc_notify/notification_gate.h"
#include "tab/osc_color_reply.h"

namespace osc_notify {
namespace {

using namespace std::chrono_literals;

OscScanResult scan(OscScanner& scanner, std::string_view text) {
  return scanner.feed({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

TEST(OscScanner, Notifications) {
  struct Case {
    const char* input;
    std::vector<OscNotification> expected;
  };
  const Case cases[] = {
      {"\x1b]9;Build done\x07", {{std::nullopt, "Build done"}}},
      {"\x1b]777;notify;Title;Body;with;semicolons\x1b\\", {{"Title", "Body;with;semicolons"}}},
      {"\x1b]777;notify;Only title\x07", {{"Only title", std::nullopt}}},
      {"\x1b]9;4;1;50\x07", {}},
      {"\x1b]9;\x07", {{std::nullopt, ""}}},
      {"\x1b]9;12;x\x07", {{std::nullopt, "12;x"}}},
      {"\x1b]777;other;x\x07", {}},
      {"\x1b]9;a\x1bXb\x07", {}},
      {"\x1b]9;a\x1b]9;b\x07", {{std::nullopt, "b"}}},
      {"\x1b\x1b]9;x\x07 text \x1b]9;y\x1b\\", {{std::nullopt, "x"}, {std::nullopt, "y"}}},
      {"\x1b]9\x07", {}},
  };
  for (const Case& c : cases) {
    OscScanner scanner("here");
    EXPECT_EQ(scan(scanner, c.input).notifications, c.expected) << c.input;
  }
}

// The first chunk ends inside the body, so it yields nothing; the same scanner has to join "he"
// and "llo" when the terminator arrives.
TEST(OscScanner, ASequenceMaySpanChunks) {
  OscScanner scanner("here");
  EXPECT_TRUE(scan(scanner, "\x1b]9;he").notifications.empty());
  const auto result = scan(scanner, "llo\x07");
  ASSERT_EQ(result.notifications.size(), 1u);
  EXPECT_EQ(result.notifications[0].body, "hello");
}

TEST(OscScanner, OversizedBodiesAreTruncated) {
  OscScanner scanner("here");
  const std::string body(5000, 'x');
  const auto result = scan(scanner, "\x1b]9;" + body + "\x07");
  ASSERT_EQ(result.notifications.size(), 1u);
  // The limit covers the whole body including "9;", which leaves 4096 - 2 = 4094 bytes of the 5000
  // for the text.
  EXPECT_EQ(result.notifications[0].body->size(), OscScanner::MAX_BODY - 2);
}

TEST(OscScanner, ColourQueries) {
  OscScanner scanner("here");
  // The third sequence sets a colour instead of asking for one, so only two queries come back, in
  // the order they were sent. Each keeps its own terminator.
  const auto result = scan(scanner, "\x1b]11;?\x07\x1b]10;?\x1b\\\x1b]10;#ffffff\x07");
  const std::vector<ColorQuery> expected = {{ColorQuery::Kind::Background, OscTerminator::Bel},
                                            {ColorQuery::Kind::Foreground, OscTerminator::St}};
  EXPECT_EQ(result.color_queries, expected);
}

// A report naming another host, lacking a path or using another scheme gives no directory.
// Incomplete or invalid percent escapes stay as written, quotes around the 9;9 form are removed,
// and the last of two reports in a chunk wins.
TEST(OscScanner, WorkingDirectories) {
  struct Case {
    const char* input;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"\x1b]7;file://here/home/u/My%20Dir\x07", "/home/u/My Dir"},
      {"\x1b]7;file:///C:/x\x07", "C:/x"},
      {"\x1b]7;file://localhost/tmp\x07", "/tmp"},
      {"\x1b]7;file://elsewhere/tmp\x07", std::nullopt},
      {"\x1b]7;file://here\x07", std::nullopt},
      {"\x1b]7;http://here/tmp\x07", std::nullopt},
      {"\x1b]7;file:///a%2\x07", "/a%2"},
      {"\x1b]7;file:///a%zz\x07", "/a%zz"},
      {"\x1b]9;9;\"/srv/data\"\x07", "/srv/data"},
      {"\x1b]9;9;\"\"\x07", std::nullopt},
      {"\x1b]7;file:///one\x07\x1b]7;file:///two\x07", "/two"},
  };
  for (const Case& c : cases) {
    OscScanner scanner("here");
    EXPECT_EQ(scan(scanner, c.input).cwd, c.expected) << c.input;
  }
}

// Each 8-bit channel is written twice to fill four hex digits, so 0xCD becomes "cdcd" and 0x10
// becomes "1010".
TEST(OscColorReply, EchoesTheTerminator) {
  EXPECT_EQ(tab::osc_color_reply(10, {0xCD, 0xD6, 0xF4}, OscTerminator::Bel), "\x1b]10;rgb:cdcd/d6d6/f4f4\x07");
  EXPECT_EQ(tab::osc_color_reply(11, {0, 0x10, 0xFF}, OscTerminator::St), "\x1b]11;rgb:0000/1010/ffff\x1b\\");
}

TEST(NotificationGate, OnePerSecond) {
  NotificationGate gate;
  const auto t0 = NotificationGate::TimePoint(std::chrono::hours(1));
  const std::vector<OscNotification> one = {{std::nullopt, "Build done"}};
  auto first = gate.admit(3, false, one, t0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->source, wire::NotificationSource::Osc);
  EXPECT_EQ(first->body, "Build done");
  EXPECT_FALSE(gate.admit(3, false, one, t0 + 300ms));
  // This is 1200 ms after the event that passed but only 900 ms after the dropped one, so it shows
  // that a dropped event does not restart the second.
  EXPECT_TRUE(gate.admit(3, false, one, t0 + 1200ms));
  // The gate is open again by now; the refusal comes from having neither a bell nor a
  // notification.
  EXPECT_FALSE(gate.admit(3, false, {}, t0 + 5s));
}

TEST(NotificationGate, BellAloneOrWithANotification) {
  NotificationGate gate;
  const auto t0 = NotificationGate::TimePoint(std::chrono::hours(1));
  const auto bell = gate.admit(3, true, {}, t0);
  ASSERT_TRUE(bell);
  lib::JsonWriter json;
  wire::write_json(json, *bell);
  EXPECT_EQ(json.text(), R"({"tab_id":3,"source":"bell","title":null,"body":null})");
  // Two seconds on, the gate is open. A notification takes precedence over the bell, and of the
  // two given only the first, "T", is reported.
  const auto both = gate.admit(3, true, {{"T", "B"}, {"U", "C"}}, t0 + 2s);
  ASSERT_TRUE(both);
  EXPECT_EQ(both->source, wire::NotificationSource::Osc);
  EXPECT_EQ(both->title, "T");
}

}  // namespace
}  // namespace osc_notify
