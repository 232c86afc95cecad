#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "commands/tests/dispatch_harness.h"

namespace {

using commands::CommandMode;
using commands::find_command;
using commands::testing::DispatchHarness;

// The commands this build wires, with how each runs.
const std::map<std::string, CommandMode> kPresent = {
    {"spawn_tab", CommandMode::Sync},
    {"connect_ssh_host", CommandMode::Sync},
    {"write_input", CommandMode::Sync},
    {"write_key", CommandMode::Sync},
    {"write_mouse", CommandMode::Sync},
    {"write_paste", CommandMode::Sync},
    {"wheel_scroll", CommandMode::Sync},
    {"scroll_tab", CommandMode::Sync},
    {"resize_tab", CommandMode::Sync},
    {"ack_render", CommandMode::Sync},
    {"copy_selection_text", CommandMode::Sync},
    {"tab_foreground_process", CommandMode::Sync},
    {"terminal_cwd", CommandMode::Sync},
    {"close_tab", CommandMode::Sync},
    {"forget_tab", CommandMode::Sync},
    {"list_tabs", CommandMode::Sync},
    {"get_config", CommandMode::Sync},
    {"default_terminal_config", CommandMode::Sync},
    {"set_theme", CommandMode::Sync},
    {"set_ui_prefs", CommandMode::Sync},
    {"set_terminal_prefs", CommandMode::Sync},
    {"set_keybindings", CommandMode::Sync},
    {"frontend_log", CommandMode::Sync},
    {"get_db_url", CommandMode::Sync},
    {"full_disk_access_granted", CommandMode::Sync},
    {"open_full_disk_access_settings", CommandMode::Sync},
    {"inspect_ssh_key", CommandMode::Sync},
    {"ssh_confirm_host_key", CommandMode::Sync},
    {"sftp_acquire", CommandMode::Sync},
    {"sftp_release", CommandMode::Sync},
    {"sftp_list_dir", CommandMode::Async},
    {"sftp_stat", CommandMode::Async},
    {"sftp_realpath", CommandMode::Async},
    {"sftp_mkdir", CommandMode::Async},
    {"sftp_rename", CommandMode::Async},
    {"sftp_remove", CommandMode::Async},
    {"sftp_download", CommandMode::Async},
    {"sftp_upload", CommandMode::Async},
    {"sftp_relay", CommandMode::Async},
    {"git_status", CommandMode::Blocking},
    {"git_stage", CommandMode::Blocking},
    {"git_unstage", CommandMode::Blocking},
    {"git_commit_changes", CommandMode::Blocking},
    {"git_diff_file", CommandMode::Blocking},
    {"git_branches", CommandMode::Blocking},
    {"git_switch_branch", CommandMode::Blocking},
    {"git_create_branch", CommandMode::Blocking},
    {"git_log", CommandMode::Blocking},
    {"get_vault_unlock", CommandMode::Blocking},
    {"secret_get", CommandMode::Async},
    {"secret_set", CommandMode::Async},
    {"secret_remove", CommandMode::Async},
    {"local_home_dir", CommandMode::Sync},
    {"local_drives", CommandMode::Blocking},
    {"list_local_dir", CommandMode::Blocking},
    {"local_mkdir", CommandMode::Blocking},
    {"local_rename", CommandMode::Blocking},
    {"local_remove", CommandMode::Blocking},
    {"local_open", CommandMode::Sync},
    {"local_reveal", CommandMode::Sync},
    {"bootstrap_window", CommandMode::Sync},
    {"tear_off_window", CommandMode::Sync},
    {"attach_tabs", CommandMode::Sync},
    {"window_drag_targets", CommandMode::Sync},
    {"window_at_screen_point", CommandMode::Sync},
    {"open_new_window", CommandMode::Sync},
    {"open_panel_window", CommandMode::Sync},
    {"prepare_window_close", CommandMode::Sync},
    {"prepare_for_update", CommandMode::Sync},
    {"sync_webdav_test", CommandMode::Waiting},
    {"sync_webdav_push", CommandMode::Waiting},
    {"sync_webdav_pull", CommandMode::Waiting},
};

TEST(CommandTableTest, HoldsExactlyThePresentCommands) {
  std::map<std::string, CommandMode> table;
  for (const auto& entry : commands::all_commands()) {
    EXPECT_TRUE(table.emplace(std::string(entry.name), entry.mode).second) << "twice: " << entry.name;
  }
  EXPECT_EQ(table, kPresent);
  for (const auto& [name, mode] : kPresent) {
    const auto* entry = find_command(name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry->name, name);
  }
}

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
    EXPECT_FALSE(harness.dispatcher().invoke_handler(request));
    EXPECT_EQ(request.name, name);
    EXPECT_EQ(harness.call(name).error(), "Command " + name + " not found");
  }
}

}  // namespace
