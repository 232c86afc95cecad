// Writes what the page may hold its stand-in shell to: the names of the
// backend's commands, and replies and events that the backend's own writers
// produced for real calls in a temporary data folder. The page's tests read
// the file named by TOLMO_COMMAND_CONTRACT and check every command their fake
// shell is asked for and every reply and event it gives against it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "commands/command_table.h"
#include "commands/tests/dispatch_harness.h"
#include "process/captured_run.h"

namespace {

namespace fs = std::filesystem;
using commands::testing::Answer;
using commands::testing::DispatchHarness;
using lib::testing::TempDir;
using lib::testing::write_text;
using nlohmann::json;

// A failed ASSERT returns from this function only; the caller goes on, with the failure recorded.
void run_ok(const std::string& program, const std::vector<std::string>& args) {
  auto run = process::run_captured(program, args, {});
  // The program's error output is read only if the run itself took place, as there is no value
  // otherwise.
  ASSERT_TRUE(run.ok() && run.value().exit_code == 0) << program << ": " << (run.ok() ? run.value().err : "");
}

void git(const fs::path& repo, std::vector<std::string> args) {
  // git takes -C before the subcommand, so it has to go in front; the command then works in repo
  // whatever the current folder is.
  args.insert(args.begin(), {"-C", repo.string()});
  run_ok("git", args);
}

// Holds one harness for the whole run and gathers the samples in replies and events, which the
// test writes out at the end.
class CommandContract : public ::testing::Test {
 protected:
  // Set before the first call, so that the spawned tab runs a plain shell and not the one the user
  // has configured.
  CommandContract() {
    auto& config = harness.state().config->config;
    config.shell = "/bin/sh";
    config.login_shell = false;
  }

  // The reply to a call that must succeed, kept as the command's sample.
  void sample(const std::string& command, const json& args = json::object()) {
    const Answer answer = harness.call(command, args.dump());
    ASSERT_TRUE(answer.ok) << command << ": " << answer.value;
    // Keyed by the command's name, so sampling a command twice would keep only the later reply.
    replies[command] = answer.value;
  }

  // Waits up to two minutes for an event with this name and this tab's id; events of other tabs do
  // not count.
  void sample_event(const std::string& name, std::uint64_t tab) {
    auto event = harness.tabs().emitter->wait_for(
        [&](const tab::testing::RecordedEvent& e) { return e.name == name && e.payload["tab_id"] == tab; },
        std::chrono::seconds(120));
    ASSERT_TRUE(event) << "no " << name << " for tab " << tab;
    // Goes through text, so the sample holds what the payload looks like once serialised.
    events[name] = json::parse(event->payload.dump());
  }

  // Makes a repository with one commit and one change not yet committed, so that status, log and
  // branches each have something to show.
  fs::path repository() {
    const fs::path repo = tmp.path() / "repo";
    fs::create_directories(repo);
    // Names the branch outright, so the sample does not depend on git's default.
    git(repo, {"init", "-q", "-b", "main"});
    // A commit needs a name and an address, and the global config that could supply them is
    // switched off by global_git_config.
    git(repo, {"config", "user.email", "contract@tolmo.invalid"});
    git(repo, {"config", "user.name", "Contract"});
    write_text(repo / "notes.txt", "one\n");
    git(repo, {"add", "notes.txt"});
    git(repo, {"commit", "-q", "-m", "first"});
    write_text(repo / "notes.txt", "one\ntwo\n");
    return repo;
  }

  // Declared first, so it is in force before the harness is built and is undone after the other
  // members are gone.
  lib::testing::ScopedEnv global_git_config{"GIT_CONFIG_GLOBAL", "/dev/null"};
  DispatchHarness harness;
  TempDir tmp;
  json replies = json::object();
  json events = json::object();
};

// The calls build on each other: the tab must be spawned before its id can be used, and it is
// closed after the calls that need it.
TEST_F(CommandContract, WritesTheBackendsCommandsRepliesAndEvents) {
  // Checked before any work, as std::getenv gives null for an unset variable and the path is
  // needed at the end.
  const char* target = std::getenv("TOLMO_COMMAND_CONTRACT");
  ASSERT_NE(target, nullptr) << "TOLMO_COMMAND_CONTRACT names the file to write";

  json commands = json::array();
  for (const auto& entry : commands::all_commands()) commands.push_back(std::string(entry.name));

  sample("spawn_tab", {{"args", {{"cols", 40}, {"rows", 10}, {"cell_width_px", 8}, {"cell_height_px", 16}}}});
  const auto tab = replies["spawn_tab"].get<std::uint64_t>();
  sample_event("terminal:render", tab);
  sample("list_tabs");
  sample("tab_foreground_process", {{"tabId", tab}});
  sample("get_config");
  sample("default_terminal_config");
  sample("get_db_url");
  sample("full_disk_access_granted");
  sample("local_home_dir");
  fs::create_directories(tmp.path() / "folder");
  write_text(tmp.path() / "file.txt", "text");
  sample("list_local_dir", {{"path", tmp.path().string()}});
  run_ok("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-C", "contract", "-f", (tmp.path() / "key").string()});
  std::ifstream key_file(tmp.path() / "key");
  const std::string key((std::istreambuf_iterator<char>(key_file)), std::istreambuf_iterator<char>());
  sample("inspect_ssh_key", {{"privateKey", key}});
  const fs::path repo = repository();
  sample("git_status", {{"dir", repo.string()}});
  sample("git_log", {{"repo", repo.string()}, {"limit", 5}});
  sample("git_branches", {{"repo", repo.string()}});
  // Closing comes late because the exit event, awaited next, ends the tab used above.
  sample("close_tab", {{"tabId", tab}});
  sample_event("terminal:exit", tab);

  std::ofstream out(target, std::ios::trunc);
  out << json{{"commands", commands}, {"replies", replies}, {"events", events}}.dump(1) << "\n";
  // A file that could not be opened shows here as well, since the stream has then failed and the
  // output above did nothing.
  ASSERT_TRUE(out.good()) << "could not write " << target;
}

}  // namespace
