/*
 * Drives the git commands by name through a DispatchHarness, mostly against real repositories
 * built in a temporary directory, and compares the JSON answers. The fixture's helpers run git
 * directly for setup, while call and status go through the commands under test, so a failed setup
 * step and a failed command are reported apart. Environment variables are scoped to the fixture,
 * which keeps user and system configuration out. One test puts a recording script in place of git
 * to check the exact arguments and environment of each run, and another calls git::run_git itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "commands/tests/dispatch_harness.h"
#include "git/git_runner.h"
#include "process/captured_run.h"

namespace {

namespace fs = std::filesystem;
using commands::testing::Answer;
using commands::testing::DispatchHarness;
using lib::testing::read_text;
using lib::testing::ScopedEnv;
using lib::testing::TempDir;
using lib::testing::write_text;
using nlohmann::json;

// Keeps the machine's git configuration out and gives commits an author.
class GitCommandsTest : public ::testing::Test {
 protected:
  // Runs git in `dir` for the test's own setup; fails the test on an error.
  std::string git(const fs::path& dir, std::vector<std::string> args) {
    // After this insert the caller's first argument sits at args[2], which is the one the failure
    // message names.
    args.insert(args.begin(), {"-C", dir.string()});
    auto run = process::run_captured("git", args, {});
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(run.ok() && run.value().exit_code == 0)
        << "git " << args[2] << ": " << (run.ok() ? run.value().err : lib::to_string(run.error()));
    return run.ok() ? run.value().out : std::string();
  }

  fs::path new_repo(const std::string& name) {
    const fs::path dir = tmp.path() / name;
    fs::create_directories(dir);
    // The branch name is given outright, so the tests can rely on "main" whatever default the
    // installed git has.
    git(dir, {"init", "-q", "-b", "main"});
    return dir;
  }

  // Stages only the named file, so other changes in the working tree stay out of the commit unless
  // they were staged before.
  void commit_file(const fs::path& repo, const std::string& file, const std::string& text, const std::string& subject) {
    write_text(repo / file, text);
    git(repo, {"add", "--", file});
    git(repo, {"commit", "-q", "-m", subject});
  }

  // Cuts the output at its newline, so the hash can be compared directly with a JSON field; the
  // short form is what detached_at holds.
  std::string head(const fs::path& repo, bool short_form = false) {
    std::string out = git(repo, short_form ? std::vector<std::string>{"rev-parse", "--short", "HEAD"}
                                           : std::vector<std::string>{"rev-parse", "HEAD"});
    return out.substr(0, out.find('\n'));
  }

  // A failed command is reported here, but its value is still returned, so the comparison in the
  // caller fails too and shows what came back.
  json status(const fs::path& dir) {
    const Answer answer = harness.call("git_status", json{{"dir", dir.string()}}.dump());
    EXPECT_TRUE(answer.ok) << answer.value;
    return answer.value;
  }

  Answer call(const std::string& command, const json& args) { return harness.call(command, args.dump()); }

  // Builds one element of the staged or unstaged list. orig_path is always present and is null
  // unless the entry is a rename with a source.
  static json entry(const std::string& path, const std::string& state, json orig = nullptr) {
    return {{"path", path}, {"orig_path", orig}, {"status", state}};
  }

  TempDir tmp;
  ScopedEnv no_global{"GIT_CONFIG_GLOBAL", "/dev/null"};
  ScopedEnv no_system{"GIT_CONFIG_NOSYSTEM", "1"};
  ScopedEnv author{"GIT_AUTHOR_NAME", "Ann Author"};
  ScopedEnv author_mail{"GIT_AUTHOR_EMAIL", "ann@example.org"};
  ScopedEnv committer{"GIT_COMMITTER_NAME", "Ann Author"};
  ScopedEnv committer_mail{"GIT_COMMITTER_EMAIL", "ann@example.org"};
  // Fixes the author date only; the log test expects this same number, 1700000000, as the commit's
  // time.
  ScopedEnv date{"GIT_AUTHOR_DATE", "@1700000000 +0000"};
  // Declared last, so it is constructed once the variables above are set and destroyed before they
  // go.
  DispatchHarness harness;
};

// A directory without a repository and one that does not exist give the same answer, and the call
// itself still succeeds.
TEST_F(GitCommandsTest, OutsideARepositoryIsNotARepo) {
  for (const fs::path& dir : {tmp.path(), tmp.path() / "does-not-exist"}) {
    EXPECT_EQ(status(dir), json::parse(R"({"kind":"not_a_repo"})")) << dir;
  }
}

TEST_F(GitCommandsTest, WithoutGitOnPath) {
  // The repository has to be made before PATH is replaced, since new_repo runs git itself.
  const fs::path repo = new_repo("r");
  TempDir empty_path;
  ScopedEnv path("PATH", empty_path.path().string());
  // Status reports a missing git as a kind of its own in a successful answer, while the commands
  // below fail with an error text.
  EXPECT_EQ(status(repo), json::parse(R"({"kind":"git_missing"})"));
  const std::pair<const char*, json> failing[] = {
      {"git_log", {{"repo", repo.string()}, {"limit", 5}}},
      {"git_branches", {{"repo", repo.string()}}},
      {"git_stage", {{"repo", repo.string()}, {"paths", json::array()}}},
  };
  for (const auto& [command, args] : failing) EXPECT_EQ(call(command, args).error(), "git not found on PATH");
}

// A repository without a commit has a branch name but no HEAD commit, so log and branches have to
// answer with empty lists instead of git's error.
TEST_F(GitCommandsTest, EmptyRepository) {
  const fs::path repo = new_repo("empty");
  const json expected = {{"kind", "repo"},
                         {"root", repo.string()},
                         {"branch", "main"},
                         {"detached_at", nullptr},
                         {"upstream", nullptr},
                         {"ahead", 0},
                         {"behind", 0},
                         {"staged", json::array()},
                         {"unstaged", json::array()}};
  EXPECT_EQ(status(repo), expected);
  EXPECT_EQ(call("git_log", {{"repo", repo.string()}, {"limit", 50}}).value, json::array());
  EXPECT_EQ(call("git_branches", {{"repo", repo.string()}}).value, json::array());

  // Without a HEAD to restore from, unstaging takes the file out of the index.
  write_text(repo / "first.txt", "1\n");
  ASSERT_TRUE(call("git_stage", {{"repo", repo.string()}, {"paths", {"first.txt"}}}).ok);
  EXPECT_EQ(status(repo)["staged"], json::array({entry("first.txt", "added")}));
  const Answer unstaged = call("git_unstage", {{"repo", repo.string()}, {"paths", {"first.txt"}}});
  EXPECT_TRUE(unstaged.ok) << unstaged.value;
  EXPECT_EQ(status(repo)["staged"], json::array());
  EXPECT_EQ(status(repo)["unstaged"], json::array({entry("first.txt", "untracked")}));
}

TEST_F(GitCommandsTest, StatusSortsChangesIntoBothLists) {
  const fs::path repo = new_repo("changes");
  commit_file(repo, "both.txt", "1\n", "one");
  commit_file(repo, "old name.txt", "moving\n", "two");
  commit_file(repo, "doomed.txt", "x\n", "three");
  fs::create_directories(repo / "sub");
  // Status is asked from this subdirectory, and root still has to name the top of the repository.
  // The directory is empty, so it adds no entry of its own.
  const std::string inner = (repo / "sub").string();

  // Staging "2" and then writing "3" leaves both.txt different in the index and in the working
  // tree, so it is expected in both lists.
  write_text(repo / "both.txt", "2\n");
  git(repo, {"add", "both.txt"});
  write_text(repo / "both.txt", "3\n");
  git(repo, {"mv", "old name.txt", "new name.txt"});
  // Removed from the working tree only, so the deletion is unstaged.
  fs::remove(repo / "doomed.txt");
  write_text(repo / "with space.txt", "s\n");
  write_text(repo / "line\nbreak.txt", "n\n");
  write_text(repo / "new\nline file.txt", "staged\n");
  git(repo, {"add", "new\nline file.txt"});

  const json got = status(inner);
  EXPECT_EQ(got["root"], repo.string());
  EXPECT_EQ(got["branch"], "main");
  EXPECT_EQ(got["detached_at"], nullptr);
  // The entries come in byte order: a newline (0x0A) sorts before a space (0x20), so "new\nline
  // file.txt" stands ahead of "new name.txt". The names with newlines also show that records are
  // not split at line ends.
  EXPECT_EQ(got["staged"],
            json::array({entry("both.txt", "modified"), entry("new\nline file.txt", "added"),
                         entry("new name.txt", "renamed", "old name.txt")}));
  EXPECT_EQ(got["unstaged"],
            json::array({entry("both.txt", "modified"), entry("doomed.txt", "deleted"),
                         entry("line\nbreak.txt", "untracked"), entry("with space.txt", "untracked")}));
}

// Checking out HEAD~1 leaves no current branch: branch is null, detached_at holds the short hash,
// and main is listed but not marked current.
TEST_F(GitCommandsTest, DetachedHead) {
  const fs::path repo = new_repo("detached");
  commit_file(repo, "a", "1\n", "one");
  commit_file(repo, "a", "2\n", "two");
  git(repo, {"checkout", "-q", "--detach", "HEAD~1"});
  const json got = status(repo);
  EXPECT_EQ(got["branch"], nullptr);
  EXPECT_EQ(got["detached_at"], head(repo, true));
  const Answer branches = call("git_branches", {{"repo", repo.string()}});
  EXPECT_EQ(branches.value, json::parse(R"([{"name":"main","current":false}])"));
}

TEST_F(GitCommandsTest, ConflictIsListedOnceAsConflicted) {
  const fs::path repo = new_repo("conflict");
  commit_file(repo, "clash.txt", "base\n", "base");
  git(repo, {"switch", "-q", "-c", "other"});
  commit_file(repo, "clash.txt", "other\n", "other side");
  git(repo, {"switch", "-q", "main"});
  commit_file(repo, "clash.txt", "main\n", "main side");
  // Run directly and not through the git helper, because the merge is meant to fail and the helper
  // would count the non-zero exit as an error.
  auto merge = process::run_captured("git", {"-C", repo.string(), "merge", "-q", "other"}, {});
  ASSERT_TRUE(merge.ok());
  // Without a real conflict the expectations below would prove nothing, so the test stops here if
  // the merge went through.
  ASSERT_NE(merge.value().exit_code, 0);
  const json got = status(repo);
  EXPECT_EQ(got["staged"], json::array());
  EXPECT_EQ(got["unstaged"], json::array({entry("clash.txt", "conflicted")}));
}

// Builds a diverged history: one shared commit is pushed, a second clone pushes two more, and the
// local repository adds one of its own, which gives ahead 1 and behind 2.
TEST_F(GitCommandsTest, AheadAndBehindABareRemote) {
  const fs::path bare = tmp.path() / "remote.git";
  git(tmp.path(), {"init", "-q", "--bare", "-b", "main", bare.string()});
  const fs::path repo = new_repo("local");
  commit_file(repo, "f", "1\n", "shared");
  git(repo, {"remote", "add", "origin", bare.string()});
  // The -u sets the upstream; without it there would be no origin/main to compare with.
  git(repo, {"push", "-q", "-u", "origin", "main"});

  const fs::path other = tmp.path() / "other";
  git(tmp.path(), {"clone", "-q", bare.string(), other.string()});
  commit_file(other, "g", "1\n", "theirs 1");
  commit_file(other, "h", "1\n", "theirs 2");
  git(other, {"push", "-q", "origin", "main"});

  commit_file(repo, "mine", "1\n", "mine");
  // Fetch moves origin/main without touching the local branch, so the two remote commits count as
  // behind and are not merged.
  git(repo, {"fetch", "-q", "origin"});
  const json got = status(repo);
  EXPECT_EQ(got["upstream"], "origin/main");
  EXPECT_EQ(got["ahead"], 1);
  EXPECT_EQ(got["behind"], 2);
}

TEST_F(GitCommandsTest, LogNewestFirst) {
  const fs::path repo = new_repo("log");
  commit_file(repo, "a", "1\n", "first subject");
  write_text(repo / "a", "2\n");
  // The newest commit has an empty subject, which checks that an empty last field neither drops
  // the commit nor shifts its fields.
  git(repo, {"commit", "-q", "-a", "--allow-empty-message", "-m", ""});
  const Answer log = call("git_log", {{"repo", repo.string()}, {"limit", 10}});
  ASSERT_TRUE(log.ok) << log.value;
  ASSERT_EQ(log.value.size(), 2u);
  EXPECT_EQ(log.value[0],
            json({{"hash", head(repo)}, {"author", "Ann Author"}, {"time", 1700000000}, {"subject", ""}}));
  EXPECT_EQ(log.value[1]["subject"], "first subject");
  EXPECT_EQ(call("git_log", {{"repo", repo.string()}, {"limit", 1}}).value.size(), 1u);
  // A limit of 0 means no commits at all, not an unlimited log.
  EXPECT_EQ(call("git_log", {{"repo", repo.string()}, {"limit", 0}}).value, json::array());
}

TEST_F(GitCommandsTest, CommitStageAndUnstage) {
  const fs::path repo = new_repo("commit");
  commit_file(repo, "a", "1\n", "one");
  write_text(repo / "a", "2\n");
  // A name that begins with a dash has to reach git as a path and not be read as an option, both
  // when staged and when unstaged.
  write_text(repo / "-dash.txt", "d\n");
  ASSERT_TRUE(call("git_stage", {{"repo", repo.string()}, {"paths", {"a", "-dash.txt"}}}).ok);
  EXPECT_EQ(status(repo)["staged"], json::array({entry("-dash.txt", "added"), entry("a", "modified")}));
  ASSERT_TRUE(call("git_unstage", {{"repo", repo.string()}, {"paths", {"-dash.txt"}}}).ok);
  EXPECT_EQ(status(repo)["staged"], json::array({entry("a", "modified")}));

  // The message holds shell syntax. It has to appear unchanged in the answer, and the file x must
  // not exist, which shows that no shell expanded it.
  const Answer committed = call("git_commit_changes", {{"repo", repo.string()}, {"message", "second; $(touch x)"}});
  ASSERT_TRUE(committed.ok) << committed.value;
  EXPECT_NE(committed.value.get<std::string>().find("second; $(touch x)"), std::string::npos);
  EXPECT_FALSE(fs::exists(repo / "x"));
  EXPECT_EQ(status(repo)["staged"], json::array());

  // The index now equals HEAD and -dash.txt is only untracked, so git has nothing to commit and
  // the command has to fail.
  const Answer nothing = call("git_commit_changes", {{"repo", repo.string()}, {"message", "empty"}});
  EXPECT_FALSE(nothing.ok);
}

TEST_F(GitCommandsTest, Diffs) {
  const fs::path repo = new_repo("diff");
  commit_file(repo, "tracked.txt", "old\n", "one");
  write_text(repo / "tracked.txt", "new\n");
  write_text(repo / "fresh.txt", "hello\n");
  const std::string r = repo.string();

  const Answer unstaged =
      call("git_diff_file", {{"repo", r}, {"path", "tracked.txt"}, {"staged", false}, {"untracked", false}});
  ASSERT_TRUE(unstaged.ok) << unstaged.value;
  EXPECT_NE(unstaged.value.get<std::string>().find("-old\n+new\n"), std::string::npos);
  // The change is not staged, so the staged diff is an empty text and not an error.
  EXPECT_EQ(call("git_diff_file", {{"repo", r}, {"path", "tracked.txt"}, {"staged", true}, {"untracked", false}}).value,
            "");

  const Answer untracked =
      call("git_diff_file", {{"repo", r}, {"path", "fresh.txt"}, {"staged", true}, {"untracked", true}});
  ASSERT_TRUE(untracked.ok) << untracked.value;
  EXPECT_NE(untracked.value.get<std::string>().find("+hello\n"), std::string::npos);
}

// An untracked diff reads the file itself, so only entries inside the
// repository are shown; a link inside it shows where it points, not what.
TEST_F(GitCommandsTest, AnUntrackedDiffStaysInsideTheRepository) {
  const fs::path repo = new_repo("inside");
  const fs::path outside = tmp.path() / "outside";
  write_text(outside / "secret.txt", "do not show\n");
  write_text(repo / "sub" / "fresh.txt", "hello\n");
  // Two kinds of link are set up: one to a directory, which must not be followed to a file behind
  // it, and one to a file, which may itself be shown as a link.
  fs::create_directory_symlink(outside, repo / "linked-dir");
  fs::create_symlink(outside / "secret.txt", repo / "linked-file");
  const std::string r = repo.string();
  // Ways to leave the repository: an absolute path, a leading "..", a climb out through sub, and a
  // path through the linked directory. The empty path and "." name the repository itself, which is
  // refused with the same message.
  const std::string refused[] = {
      (outside / "secret.txt").string(),
      "../outside/secret.txt",
      "sub/../../outside/secret.txt",
      "linked-dir/secret.txt",
      "",
      ".",
  };
  for (const std::string& path : refused) {
    const Answer answer = call("git_diff_file", {{"repo", r}, {"path", path}, {"staged", false}, {"untracked", true}});
    EXPECT_EQ(answer.error(), "cannot diff " + path + ": it is not inside the repository " + r) << path;
  }
  // An absolute path is accepted when it lies inside the repository. For linked-file the diff may
  // show the link's target path, but not the text of the file it points to.
  for (const std::string& path : {std::string("sub/fresh.txt"), (repo / "sub" / "fresh.txt").string(), std::string("linked-file")}) {
    const Answer answer = call("git_diff_file", {{"repo", r}, {"path", path}, {"staged", false}, {"untracked", true}});
    ASSERT_TRUE(answer.ok) << path << ": " << answer.value;
    EXPECT_EQ(answer.value.get<std::string>().find("do not show"), std::string::npos) << path;
  }
}

TEST_F(GitCommandsTest, RepositoryConfigurationRunsNoPrograms) {
  const fs::path repo = new_repo("hostile");
  const fs::path marker = tmp.path() / "ran";
  // Leaves the marker file as a trace that it ran. The trailing cat prints the file git hands to a
  // text converter, so a converter that did run would be noticed by its marker and not by a broken
  // diff.
  const std::string touch = "touch '" + marker.string() + "'; cat";
  git(repo, {"config", "core.fsmonitor", touch});
  git(repo, {"config", "diff.evil.textconv", touch});
  commit_file(repo, ".gitattributes", "*.txt diff=evil\n", "attributes");
  commit_file(repo, "a.txt", "1\n", "one");
  // The setup's own git commands run with the configured monitor and may have left the marker, so
  // it is cleared right before the commands under test.
  fs::remove(marker);
  write_text(repo / "a.txt", "2\n");

  EXPECT_EQ(status(repo)["unstaged"], json::array({entry("a.txt", "modified")}));
  const Answer diff =
      call("git_diff_file", {{"repo", repo.string()}, {"path", "a.txt"}, {"staged", false}, {"untracked", false}});
  EXPECT_TRUE(diff.ok) << diff.value;
  EXPECT_FALSE(fs::exists(marker));

  // A signed commit, made with a stand-in signer, then a verifier that
  // would leave the marker if the log asked it.
  const fs::path signer = tmp.path() / "signer";
  // Plays the part of gpg for signing: it drains stdin, reports SIG_CREATED on stderr and prints a
  // signature block on stdout, which is enough for git to store a signed commit.
  write_text(signer,
             "#!/bin/sh\ncat > /dev/null\necho '[GNUPG:] SIG_CREATED ' >&2\n"
             "printf -- '-----BEGIN PGP SIGNATURE-----\\n\\nAA==\\n-----END PGP SIGNATURE-----\\n'\n");
  fs::permissions(signer, fs::perms::owner_all);
  // The signer is set with -c for this one run, so it does not stay in the repository's
  // configuration, where gpg.program names the verifier afterwards.
  git(repo, {"-c", "gpg.program=" + signer.string(), "commit", "-q", "-S", "-a", "-m", "signed"});
  const fs::path verifier = tmp.path() / "verifier";
  write_text(verifier, "#!/bin/sh\n" + touch + "\n");
  fs::permissions(verifier, fs::perms::owner_all);
  // With this setting a plain git log would check signatures by running gpg.program, so the marker
  // would appear unless the command turns the setting off.
  git(repo, {"config", "log.showSignature", "true"});
  git(repo, {"config", "gpg.program", verifier.string()});
  // The setup's own git runs honoured core.fsmonitor.
  fs::remove(marker);
  const Answer log = call("git_log", {{"repo", repo.string()}, {"limit", 5}});
  ASSERT_TRUE(log.ok) << log.value;
  EXPECT_EQ(log.value[0]["subject"], "signed");
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(GitCommandsTest, Branches) {
  const fs::path repo = new_repo("branches");
  commit_file(repo, "a", "1\n", "one");
  const std::string r = repo.string();
  // Creating a branch also switches to it, so topic is the current one in the list that follows.
  ASSERT_TRUE(call("git_create_branch", {{"repo", r}, {"name", "topic"}}).ok);
  EXPECT_EQ(call("git_branches", {{"repo", r}}).value,
            json::parse(R"([{"name":"main","current":false},{"name":"topic","current":true}])"));
  ASSERT_TRUE(call("git_switch_branch", {{"repo", r}, {"name", "main"}}).ok);
  EXPECT_EQ(status(repo)["branch"], "main");

  // A failure passes on git's own message, so the text depends on git running in the C locale.
  const Answer exists = call("git_create_branch", {{"repo", r}, {"name", "topic"}});
  EXPECT_EQ(exists.error(), "fatal: a branch named 'topic' already exists");
  const Answer missing = call("git_switch_branch", {{"repo", r}, {"name", "nowhere"}});
  EXPECT_FALSE(missing.ok);

  // "-Cmain" looks like an option to git switch. Both commands have to refuse it as a branch name,
  // and the checks after the loop confirm that no branch was added and main is still current.
  for (const char* command : {"git_create_branch", "git_switch_branch"}) {
    const Answer option = call(command, {{"repo", r}, {"name", "-Cmain"}});
    EXPECT_EQ(option.error(), "fatal: '-Cmain' is not a valid branch name") << command;
  }
  EXPECT_EQ(call("git_branches", {{"repo", r}}).value.size(), 2u);
  EXPECT_EQ(status(repo)["branch"], "main");
}

// A name that is not UTF-8 is listed the way git quotes it, and that text
// names the very file again when the panel diffs, stages and unstages it.
TEST_F(GitCommandsTest, ANameThatIsNotUtf8IsListedDiffedAndStaged) {
  const fs::path repo = new_repo("latin1");
  const std::string r = repo.string();
  const std::string tracked = "caf\xE9.txt";  // "café" in Latin-1
  // The byte 0xE9 is 233, or 351 in octal (3*64 + 5*8 + 1), so the panel sees the name in quotes
  // with \351 in its place.
  const std::string shown = R"("caf\351.txt")";
  commit_file(repo, tracked, "old\n", "one");
  write_text(repo / tracked, "new\n");
  write_text(repo / "fresh\xFF.txt", "hello\n");
  // This name is valid UTF-8 that happens to contain the replacement character. It has to stay
  // unquoted and apart from caf\xE9.txt, which a lossy conversion would turn into the same text.
  write_text(repo / "caf\xEF\xBF\xBD.txt", "a real U+FFFD in a name\n");

  const json listed = status(repo);
  EXPECT_EQ(listed["staged"], json::array());
  EXPECT_EQ(listed["unstaged"], json::array({entry(shown, "modified"), entry("caf\xEF\xBF\xBD.txt", "untracked"),
                                             entry(R"("fresh\377.txt")", "untracked")}));

  const Answer diff = call("git_diff_file", {{"repo", r}, {"path", shown}, {"staged", false}, {"untracked", false}});
  ASSERT_TRUE(diff.ok) << diff.value;
  EXPECT_NE(diff.value.get<std::string>().find("-old\n+new\n"), std::string::npos) << diff.value;
  const Answer fresh =
      call("git_diff_file", {{"repo", r}, {"path", R"("fresh\377.txt")"}, {"staged", false}, {"untracked", true}});
  ASSERT_TRUE(fresh.ok) << fresh.value;
  EXPECT_NE(fresh.value.get<std::string>().find("+hello\n"), std::string::npos) << fresh.value;

  // Both quoted names go back just as status listed them. The third file is left out and has to
  // remain untracked, which shows that only the exact bytes matched.
  ASSERT_TRUE(call("git_stage", {{"repo", r}, {"paths", {shown, R"("fresh\377.txt")"}}}).ok);
  const json staged = status(repo);
  EXPECT_EQ(staged["staged"], json::array({entry(shown, "modified"), entry(R"("fresh\377.txt")", "added")}));
  EXPECT_EQ(staged["unstaged"], json::array({entry("caf\xEF\xBF\xBD.txt", "untracked")}));
  const Answer cached = call("git_diff_file", {{"repo", r}, {"path", shown}, {"staged", true}, {"untracked", false}});
  EXPECT_NE(cached.value.get<std::string>().find("+new\n"), std::string::npos) << cached.value;

  ASSERT_TRUE(call("git_unstage", {{"repo", r}, {"paths", {shown}}}).ok);
  EXPECT_EQ(status(repo)["staged"], json::array({entry(R"("fresh\377.txt")", "added")}));
  // The closing quote is missing, so the text is refused before it can be taken for a file name.
  EXPECT_EQ(call("git_stage", {{"repo", r}, {"paths", {R"("caf\351.txt)"}}}).error(),
            R"(not a path the git panel listed: "caf\351.txt)");
}

// A diff far longer than anyone reads in the panel is cut after a whole
// line, and says so; one below the bound comes whole.
TEST_F(GitCommandsTest, AHugeDiffIsCutAndSaysSo) {
  const fs::path repo = new_repo("huge");
  const std::string r = repo.string();
  commit_file(repo, "small.txt", "1\n", "one");
  commit_file(repo, "big.txt", "1\n", "two");
  // Each line is 100 bytes with its newline, so the 60,000 lines below make 6,000,000 bytes, well
  // over the 2 MiB bound of 2,097,152.
  std::string line(99, 'x');
  line += '\n';
  std::string big;
  for (int i = 0; i < 60'000; ++i) big += line;  // 6 MB of added lines
  write_text(repo / "big.txt", big);
  write_text(repo / "big-untracked.txt", big);
  // This is 10,000 whole lines. With a plus sign on each, the diff is a little over 1,010,000
  // bytes, which stays below the bound.
  write_text(repo / "small.txt", big.substr(0, 1'000'000));
  const std::string note =
      "\u2026 the diff is cut here: it is longer than 2 MiB, more than the panel shows; git diff in a terminal shows "
      "all of it\n";

  // Tracked and untracked files are compared by different git diff calls, so the cut is checked
  // for both.
  for (const auto& [path, untracked] : {std::pair{"big.txt", false}, std::pair{"big-untracked.txt", true}}) {
    const Answer cut = call("git_diff_file", {{"repo", r}, {"path", path}, {"staged", false}, {"untracked", untracked}});
    ASSERT_TRUE(cut.ok) << cut.value;
    const std::string text = cut.value.get<std::string>();
    EXPECT_LE(text.size(), (std::size_t{2} << 20) + note.size()) << path;
    // The lower limit catches a cut that comes far too early, which the upper limit alone would
    // let pass.
    EXPECT_GT(text.size(), std::size_t{1} << 20) << path;
    ASSERT_TRUE(text.ends_with(note)) << path;
    // Only whole lines before the note.
    const std::string head = text.substr(0, text.size() - note.size());
    // Ending in a complete added line shows that the cut fell on a line end and not in the middle
    // of the x's.
    EXPECT_TRUE(head.ends_with("+" + line)) << path;
    EXPECT_NE(head.find("@@ -"), std::string::npos) << path;
  }
  const Answer whole = call("git_diff_file", {{"repo", r}, {"path", "small.txt"}, {"staged", false}, {"untracked", false}});
  ASSERT_TRUE(whole.ok) << whole.value;
  EXPECT_EQ(whole.value.get<std::string>().find("the diff is cut"), std::string::npos);
  EXPECT_GT(whole.value.get<std::string>().size(), 1'000'000u);
}

// git diff --quiet prints nothing and exits with 1 when there are differences, so the error has
// only the exit status to report. With 1 as the third argument, the same exit counts as success.
TEST_F(GitCommandsTest, SilentFailureNamesTheExitStatus) {
  const fs::path repo = new_repo("quiet");
  commit_file(repo, "a", "1\n", "one");
  write_text(repo / "a", "2\n");
  auto quiet = git::run_git(repo, {"diff", "--quiet"});
  ASSERT_FALSE(quiet.ok());
  EXPECT_EQ(lib::to_string(quiet.error()), "git exited with status 1");
  EXPECT_TRUE(git::run_git(repo, {"diff", "--quiet"}, 1).ok());
}

// A `git` first on PATH that writes one line per run: its arguments in
// brackets, then what it was given of the environment and as stdin.
class RecordingGit {
 public:
  // The script answers rev-parse with /the/root, finding the subcommand in $5 because "-c", its
  // value, "-C" and the directory come before it. $$ stays the script's own process id inside the
  // substitution, so readlink shows the script's stdin. The final exit 0 is needed because the
  // test before it fails for other subcommands.
  RecordingGit() {
    const fs::path script = bin_.path() / "git";
    write_text(script,
               "#!/bin/sh\n"
               "{ for a in \"$@\"; do printf '[%s] ' \"$a\"; done\n"
               "  printf 'LC_ALL=%s LOCKS=%s PROMPT=%s stdin=%s\\n' \"$LC_ALL\" \"$GIT_OPTIONAL_LOCKS\" "
               "\"$GIT_TERMINAL_PROMPT\" \"$(readlink /proc/$$/fd/0)\"; } >> '" +
                   log_.string() + "'\n"
               "[ \"$5\" = rev-parse ] && echo /the/root\n"
               "exit 0\n");
    fs::permissions(script, fs::perms::owner_all);
  }
  std::vector<std::string> runs() const {
    std::vector<std::string> lines;
    std::istringstream in(read_text(log_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  // Must stay first: log_ and path_ are built from it, and members are initialised in the order
  // they are declared.
  TempDir bin_;
  fs::path log_ = bin_.path() / "runs";
  // The old PATH is kept behind the script's directory, because the script itself needs cat-like
  // tools such as readlink.
  ScopedEnv path_{"PATH", bin_.path().string() + ":" + (::getenv("PATH") ? ::getenv("PATH") : "/usr/bin:/bin")};
  // A locale other than C, so that LC_ALL=C in the record can only come from the way the commands
  // start git.
  ScopedEnv locale_{"LC_ALL", "de_DE.UTF-8"};
};

TEST_F(GitCommandsTest, EveryRunIsGuardedAgainstTheRepositorysOwnPrograms) {
  RecordingGit recorder;
  const std::string env = "LC_ALL=C LOCKS=0 PROMPT=0 stdin=/dev/null";
  // Every expected line starts with this, directly followed by the directory in brackets.
  const std::string guard = "[-c] [core.fsmonitor=false] [-C] ";
  ASSERT_TRUE(call("git_status", {{"dir", "/some where"}}).ok);
  ASSERT_TRUE(call("git_diff_file", {{"repo", "/r"}, {"path", "a b"}, {"staged", true}, {"untracked", false}}).ok);
  ASSERT_TRUE(call("git_diff_file", {{"repo", "/r"}, {"path", "new"}, {"staged", false}, {"untracked", true}}).ok);
  ASSERT_TRUE(call("git_log", {{"repo", "/r"}, {"limit", 3}}).ok);
  ASSERT_TRUE(call("git_create_branch", {{"repo", "/r"}, {"name", "topic"}}).ok);
  // One line per run, in order. Status takes three runs, and the root printed by the first is the
  // directory of the next two. Creating a branch checks the name before it switches. The whole
  // list is compared, so an additional run would fail the test as well.
  const std::vector<std::string> expected = {
      guard + "[/some where] [rev-parse] [--show-toplevel] " + env,
      guard + "[/the/root] [status] [--porcelain=v2] [--branch] [-z] " + env,
      guard + "[/the/root] [rev-parse] [--short] [HEAD] " + env,
      guard + "[/r] [diff] [--no-color] [--no-ext-diff] [--no-textconv] [--cached] [--] [a b] " + env,
      guard + "[/r] [diff] [--no-color] [--no-ext-diff] [--no-textconv] [--no-index] [--] [/dev/null] [new] " + env,
      guard + "[/r] [log] [-n3] [--no-show-signature] [--format=%H%x1f%an%x1f%at%x1f%s%x1e] " + env,
      guard + "[/r] [check-ref-format] [--branch] [topic] " + env,
      guard + "[/r] [switch] [-c] [topic] " + env,
  };
  EXPECT_EQ(recorder.runs(), expected);
}

}  // namespace
