/*
 * Checks the command table and how names are looked up in it. The first tests walk over all
 * entries and hold each one's mode against rules drawn from its name; the others make sure that
 * only exact names are found and that the dispatcher turns down the rest. A new command changes
 * the expected count, and its prefix decides which modes the rules allow it.
 */
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "commands/tests/dispatch_harness.h"

namespace {

using commands::CommandMode;
using commands::find_command;
using commands::testing::DispatchHarness;

// A name shorter than the prefix is harmless: substr stops at its end and the comparison is simply
// false.
bool starts_with(std::string_view name, std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; }

// The commands whose bodies wait on a peer or a lock for long: they never run
// inside the dispatcher call.
bool waits_off_the_dispatcher(std::string_view name) {
  // Acquire and release return their reply directly, unlike the other sftp_ commands, which answer
  // through a sender.
  const bool sftp_request = starts_with(name, "sftp_") && name != "sftp_acquire" && name != "sftp_release";
  return sftp_request || starts_with(name, "secret_") || starts_with(name, "sync_webdav_");
}

// The commands that must keep their order with the window's keys, resizes
// and closes: they run inline.
const std::set<std::string_view> kInLineWithInput = {
    "write_input", "write_key",  "write_mouse",         "write_paste",           "wheel_scroll", "scroll_tab",
    "resize_tab",  "ack_render", "copy_selection_text", "tab_foreground_process", "close_tab",   "forget_tab"};

TEST(CommandTableTest, HoldsEachOfTheSeventyFourCommandsOnceFoundByItsName) {
  std::set<std::string_view> names;
  for (const auto& entry : commands::all_commands()) {
    // insert reports false in second when the name was there before, which is how a duplicate
    // shows.
    EXPECT_TRUE(names.insert(entry.name).second) << "twice: " << entry.name;
    const auto* found = find_command(entry.name);
    ASSERT_NE(found, nullptr) << entry.name;
    EXPECT_EQ(found->name, entry.name);
    EXPECT_EQ(found->mode, entry.mode) << entry.name;
  }
  EXPECT_EQ(names.size(), 74u);
  // Catches a misspelt name in the list, which the test of the modes would otherwise pass over
  // without a word.
  for (const auto name : kInLineWithInput) EXPECT_TRUE(names.count(name)) << name;
}

TEST(CommandTableTest, EachCommandRunsWhereItsWorkBelongs) {
  for (const auto& entry : commands::all_commands()) {
    const std::string_view name = entry.name;
    SCOPED_TRACE(std::string(name));
    if (waits_off_the_dispatcher(name)) {
      // The prefix alone allows two modes here; the checks further down narrow this for
      // sync_webdav_ and git_ commands and for those tied to input.
      EXPECT_TRUE(entry.mode == CommandMode::Async || entry.mode == CommandMode::Waiting);
    } else {
      EXPECT_TRUE(entry.mode == CommandMode::Sync || entry.mode == CommandMode::Blocking);
    }
    // Network requests of up to half a minute hold no runtime worker.
    if (starts_with(name, "sync_webdav_")) {
      EXPECT_EQ(entry.mode, CommandMode::Waiting);
    }
    // git runs a program; the event loop goes on meanwhile.
    if (starts_with(name, "git_")) {
      EXPECT_EQ(entry.mode, CommandMode::Blocking);
    }
    if (kInLineWithInput.count(name)) {
      EXPECT_EQ(entry.mode, CommandMode::Sync);
    }
  }
}

// Near misses on a real name: one letter more or less, another case, a trailing space, a bare
// prefix. The explicit length 12 keeps the null byte and the x after git_status; without it the
// string would end at the null and match.
TEST(CommandTableTest, MatchesWholeNamesOnly) {
  const std::string not_commands[] = {
      "get_configs",
      "Get_config",
      "get_confi",
      "",
      std::string(26, 'a'),
      "git_status ",
      std::string("git_status\0x", 12),
      "list_local_di",
      "sync_webdav",
  };
  for (const auto& name : not_commands) EXPECT_EQ(find_command(name), nullptr) << name;
}

TEST(CommandTableTest, UnknownNamesAnswerNotFoundWithTheNameAsSent) {
  DispatchHarness harness;
  const std::string names[] = {"spawn_tabs", "Spawn_tab", "", std::string(26, 'x'), "get_Config"};
  for (const auto& name : names) {
    commands::InvokeRequest request{name, nlohmann::json::object(), "main", [](commands::Reply) {
                                      ADD_FAILURE() << "an unknown name must not be answered by the handler";
                                    }};
    // False means that the handler did not take the request, so its callback must stay uncalled;
    // the name must also come back unchanged.
    EXPECT_FALSE(harness.dispatcher().invoke_handler(request));
    EXPECT_EQ(request.name, name);
    // Through the harness the same refusal becomes an error text that quotes the name exactly as
    // sent, even when it is empty.
    EXPECT_EQ(harness.call(name).error(), "Command " + name + " not found");
  }
}

}  // namespace
