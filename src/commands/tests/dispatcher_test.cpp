#include "commands/dispatcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <asio/system_executor.hpp>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "commands/log_commands.h"
#include "commands/tests/dispatch_harness.h"

namespace {

using commands::InvokeBody;
using commands::testing::Answer;
using commands::testing::DispatchHarness;
using nlohmann::json;

const InvokeBody kRawBody = InvokeBody(std::vector<std::uint8_t>{1, 2, 3});

TEST(DispatcherTest, FullDiskAccessPairIgnoresArguments) {
  DispatchHarness harness;
  for (const InvokeBody& body : {InvokeBody(json::object()), InvokeBody(json::parse(R"({"x":1})")), kRawBody}) {
    const Answer granted = DispatchHarness::wait(harness.send("full_disk_access_granted", body));
    EXPECT_TRUE(granted.ok);
    EXPECT_EQ(granted.value, json(true));
    const Answer settings = DispatchHarness::wait(harness.send("open_full_disk_access_settings", body));
    EXPECT_TRUE(settings.ok);
    EXPECT_EQ(settings.value, json(nullptr));
  }
}

TEST(DispatcherTest, DbUrlComesFromItsStateObject) {
  DispatchHarness harness;
  const Answer url = harness.call("get_db_url");
  ASSERT_TRUE(url.ok);
  EXPECT_EQ(url.value, json("sqlite:" + (harness.data_dir() / "tolmo.db").string()));

  harness.state().url.reset();
  commands::Dispatcher without_url(harness.state(), asio::system_executor());
  std::optional<commands::Reply> reply;
  commands::InvokeRequest request{"get_db_url", json::object(), "main", [&](commands::Reply r) { reply = r; }};
  ASSERT_TRUE(without_url.invoke_handler(request));
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(reply->json, R"("state `url` of command `get_db_url` is not managed")");
}

struct BindingCase {
  std::string name;
  InvokeBody body;
  std::optional<std::string> window;
  std::string error;
};

TEST(DispatcherTest, BindingFailuresAreTheReply) {
  DispatchHarness harness;
  const BindingCase cases[] = {
      {"frontend_log", json::parse(R"({"message":"x"})"), "main",
       "invalid args `level` for command `frontend_log`: command frontend_log missing required key level"},
      {"frontend_log", json::parse(R"({"level":"warn","message":7})"), "main",
       "invalid args `message` for command `frontend_log`: invalid type: integer `7`, expected a string"},
      {"frontend_log", kRawBody, "main",
       "invalid args `level` for command `frontend_log`: command frontend_log expected a value for key level but the "
       "IPC call used a bytes payload"},
      {"frontend_log", json::parse(R"({"level":"warn","message":"x"})"), std::nullopt,
       "command frontend_log was not invoked from a window's page"},
      {"ssh_confirm_host_key", json::parse(R"({"hostId":1.5,"accept":true})"), "main",
       "invalid args `hostId` for command `ssh_confirm_host_key`: invalid type: floating point `1.5`, expected i64"},
      {"ssh_confirm_host_key", json::parse(R"({"hostId":1,"accept":null})"), "main",
       "invalid args `accept` for command `ssh_confirm_host_key`: invalid type: null, expected a boolean"},
      {"ssh_confirm_host_key", json::object(), "main",
       "invalid args `hostId` for command `ssh_confirm_host_key`: command ssh_confirm_host_key missing required key "
       "hostId"},
      {"inspect_ssh_key", json::parse(R"({"private_key":"x"})"), "main",
       "invalid args `privateKey` for command `inspect_ssh_key`: command inspect_ssh_key missing required key "
       "privateKey"},
      {"git_log", json::parse(R"({"repo":"/","limit":-1})"), "main",
       "invalid args `limit` for command `git_log`: invalid value: integer `-1`, expected u32"},
      {"git_stage", json::parse(R"({"repo":"/","paths":"a"})"), "main",
       "invalid args `paths` for command `git_stage`: invalid type: string, expected a sequence"},
      {"local_remove", json::parse(R"({"path":"/nonexistent"})"), "main",
       "invalid args `isDir` for command `local_remove`: command local_remove missing required key isDir"},
      {"local_rename", json::parse(R"({"to":"b"})"), "main",
       "invalid args `from` for command `local_rename`: command local_rename missing required key from"},
  };
  for (const auto& c : cases) {
    const Answer answer = DispatchHarness::wait(harness.send(c.name, c.body, c.window));
    EXPECT_FALSE(answer.ok) << c.name;
    EXPECT_EQ(answer.error(), c.error);
  }
}

TEST(DispatcherTest, FrontendLogWritesOneEscapedLine) {
  DispatchHarness harness;
  struct Case {
    const char* args;
    const char* line;
  };
  const Case cases[] = {
      {R"({"level":"warn","message":"x"})", "[fe:main] [WARN] x\n"},
      {R"({"level":"straße","message":"two\nlines\r\u001b[31m\u0085"})",
       "[fe:main] [STRASSE] two\\nlines\\r\\x1b[31m\\u0085\n"},
      {R"({"level":"info\n[fe:main] [ERROR] forged","message":"\t"})",
       "[fe:main] [INFO\\n[FE:MAIN] [ERROR] FORGED] \\t\n"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    const Answer answer = harness.call("frontend_log", c.args);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, json(nullptr));
  }
}

TEST(DispatcherTest, EscapeControlsLeavesOtherTextAlone) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain text, ünïcode ✓", "plain text, ünïcode ✓"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x7f", "\\x7f"},
      {"bad \xff byte", "bad \xEF\xBF\xBD byte"},
      {"\xC2\xA0", "\xC2\xA0"},  // no-break space is not a control
  };
  for (const auto& c : cases) EXPECT_EQ(commands::escape_controls(c.in), c.out);
}

TEST(DispatcherTest, HostKeyAnswerReachesTheWaitingQuestionOnce) {
  DispatchHarness harness;
  std::vector<bool> verdicts;
  harness.state().prompts->ask(7, "SHA256:k", [&](bool accept) { verdicts.push_back(accept); });
  const Answer first = harness.call("ssh_confirm_host_key", R"({"hostId":7,"accept":true})");
  EXPECT_TRUE(first.ok);
  EXPECT_EQ(first.value, json(nullptr));
  EXPECT_EQ(verdicts, std::vector<bool>{true});

  for (const char* args : {R"({"hostId":7,"accept":false})", R"({"hostId":-3,"accept":true})"}) {
    const Answer again = harness.call("ssh_confirm_host_key", args);
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.value, json(nullptr));
  }
  EXPECT_EQ(verdicts.size(), 1u);
}

TEST(DispatcherTest, HostKeyAnswerNamingAnotherKeyIsRefused) {
  DispatchHarness harness;
  std::vector<bool> verdicts;
  harness.state().prompts->ask(1, "SHA256:old", [&](bool accept) { verdicts.push_back(accept); });
  harness.state().prompts->ask(1, "SHA256:new", [&](bool accept) { verdicts.push_back(accept); });
  EXPECT_EQ(verdicts, std::vector<bool>{false}) << "the older question ends as a refusal";
  const Answer wrong = harness.call("ssh_confirm_host_key", R"({"hostId":1,"accept":true,"fingerprint":"SHA256:old"})");
  EXPECT_FALSE(wrong.ok);
  EXPECT_EQ(wrong.value, json("ssh error: host key SHA256:old is not the one in question"));
  EXPECT_TRUE(harness.call("ssh_confirm_host_key", R"({"hostId":1,"accept":false,"fingerprint":"SHA256:new"})").ok);
  EXPECT_EQ(verdicts, (std::vector<bool>{false, false}));
}

TEST(DispatcherTest, SyncCommandsAnswerInlineAndLongRunningOnesElsewhere) {
  DispatchHarness harness;
  struct Case {
    const char* name;
    const char* args;
    bool on_caller;
  };
  const Case cases[] = {
      {"get_config", "{}", true},
      {"local_home_dir", "{}", true},
      {"list_local_dir", R"({"path":"/"})", false},
      {"git_status", R"({"dir":"/"})", false},
  };
  for (const auto& c : cases) {
    auto answered_on = std::make_shared<std::promise<std::thread::id>>();
    auto answered = answered_on->get_future();
    harness.dispatcher().invoke({c.name, json::parse(c.args), "main", [answered_on](commands::Reply) {
                                   answered_on->set_value(std::this_thread::get_id());
                                 }});
    if (c.on_caller) {
      ASSERT_EQ(answered.wait_for(std::chrono::seconds(0)), std::future_status::ready) << c.name;
    }
    EXPECT_EQ(answered.get() == std::this_thread::get_id(), c.on_caller) << c.name;
  }
}

TEST(DispatcherTest, LongRunningCommandsOfOneWindowKeepTheirOrder) {
  DispatchHarness harness;
  const auto root = harness.data_dir() / "ordered";
  const auto nested = root / "a" / "b";
  // Each step needs the one before it; sent together, they only all succeed
  // when they run in the order sent.
  std::vector<std::future<commands::Reply>> replies;
  for (int round = 0; round < 20; ++round) {
    replies.push_back(harness.send("local_mkdir", json{{"path", root.string()}}));
    replies.push_back(harness.send("local_mkdir", json{{"path", (root / "a").string()}}));
    replies.push_back(harness.send("local_mkdir", json{{"path", nested.string()}}));
    replies.push_back(harness.send("local_remove", json{{"path", root.string()}, {"isDir", true}}));
  }
  for (auto& reply : replies) {
    const Answer answer = DispatchHarness::wait(std::move(reply));
    EXPECT_TRUE(answer.ok) << answer.value;
  }
  EXPECT_FALSE(std::filesystem::exists(root));
}

// A `git` first on PATH that waits until the test lets it go, then fails
// as git does outside a repository.
class HeldGit {
 public:
  HeldGit() {
    fifo_ = bin_.path() / "release";
    EXPECT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    const auto script = bin_.path() / "git";
    lib::testing::write_text(script, "#!/bin/sh\nread line < '" + fifo_.string() + "'\nexit 128\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  // Lets the waiting git go on once it listens. A git that never came
  // fails the test after a generous minute instead of blocking the open.
  void release() {
    if (std::exchange(released_, true)) return;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int fd = -1;
    while ((fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd < 0) {
      ADD_FAILURE() << "the held git never waited on " << fifo_;
      return;
    }
    EXPECT_EQ(::write(fd, "go\n", 3), 3);
    ::close(fd);
  }
  ~HeldGit() { release(); }

 private:
  lib::testing::TempDir bin_;
  std::filesystem::path fifo_;
  lib::testing::ScopedEnv path_{"PATH", bin_.path().string()};
  bool released_ = false;
};

TEST(DispatcherTest, AWindowsSlowGitHoldsNeitherTheEventLoopNorOtherWindows) {
  DispatchHarness harness;
  HeldGit git;
  auto slow = harness.send("git_status", json{{"dir", "/"}}, "window-1");

  // The calling thread is free: a sync command of the same window answers
  // at once, and other windows' long-running commands go ahead.
  auto inline_answer = harness.send("get_config", json::object(), "window-1");
  ASSERT_EQ(inline_answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_TRUE(DispatchHarness::wait(std::move(inline_answer)).ok);
  auto other = harness.send("list_local_dir", json{{"path", harness.data_dir().string()}}, "window-2");
  // Generous: only guards against waiting forever when the lanes are shared.
  ASSERT_EQ(other.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(DispatchHarness::wait(std::move(other)).ok);
  EXPECT_EQ(slow.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  git.release();
  EXPECT_EQ(DispatchHarness::wait(std::move(slow)).value, json::parse(R"({"kind":"not_a_repo"})"));
}

TEST(DispatcherTest, AFloodedWindowIsRefusedWithTheCommandsName) {
  DispatchHarness harness;
  HeldGit git;
  std::vector<std::future<commands::Reply>> accepted;
  accepted.push_back(harness.send("git_status", json{{"dir", "/"}}, "main"));
  for (std::size_t i = 1; i < commands::WindowLanes::kMaxPendingPerLane; ++i) {
    accepted.push_back(harness.send("list_local_dir", json{{"path", "/"}}, "main"));
  }
  const Answer refused = DispatchHarness::wait(harness.send("local_mkdir", json{{"path", "/x"}}, "main"));
  EXPECT_EQ(refused.error(), "command local_mkdir not run: window main already has 256 commands waiting");

  git.release();
  for (auto& reply : accepted) EXPECT_TRUE(DispatchHarness::wait(std::move(reply)).ok);
}

}  // namespace
