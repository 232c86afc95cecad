/*
 * Feeds hand-written git output to the status, log and branch parsers and compares the resulting
 * records, with no repository or git process involved. The status cases are tables of raw output
 * beside the expected fields or lists, and include cut-off and malformed records to pin down what
 * the parsers fall back to.
 */
#include "git/porcelain_status.h"

#include <gtest/gtest.h>

#include "git/git_branches.h"
#include "git/git_log.h"

// Record equality for the expectations below.
namespace wire {

// Defined in namespace wire so that argument-dependent lookup finds it when gtest and std::vector
// compare entries.
bool operator==(const wire::GitFileEntry& a, const wire::GitFileEntry& b) {
  return a.path == b.path && a.orig_path == b.orig_path && a.status == b.status;
}

bool operator==(const wire::GitCommit& a, const wire::GitCommit& b) {
  return a.hash == b.hash && a.author == b.author && a.time == b.time && a.subject == b.subject;
}

bool operator==(const wire::GitBranch& a, const wire::GitBranch& b) { return a.name == b.name && a.current == b.current; }

}  // namespace wire

namespace {

using wire::GitFileEntry;
using wire::GitFileStatus;
using wire::GitStatus;
using S = wire::GitFileStatus;

// Starts from a fresh Repo for each case, since the parser appends to the lists and leaves fields
// without a header alone.
wire::GitStatus::Repo parse(std::string_view output) {
  wire::GitStatus::Repo repo;
  git::parse_porcelain_status(output, repo);
  return repo;
}

using namespace std::string_view_literals;

TEST(PorcelainStatusTest, Headers) {
  struct Case {
    std::string_view output;
    std::optional<std::string> branch;
    std::optional<std::string> upstream;
    std::int64_t ahead;
    std::int64_t behind;
  };
  // The sv suffix keeps the embedded NULs, which a plain C string would end at. "+x" reads as 0,
  // and "+-4" loses its plus and reads as -4. A head line with a trailing space gives an empty
  // branch, while one without it gives none.
  const Case cases[] = {
      {"# branch.oid abc\0# branch.head main\0"sv, "main", std::nullopt, 0, 0},
      {"# branch.head (detached)\0"sv, std::nullopt, std::nullopt, 0, 0},
      {"# branch.head \0"sv, "", std::nullopt, 0, 0},
      {"# branch.head feature/x\0# branch.upstream origin/feature/x\0# branch.ab +3 -1\0"sv, "feature/x",
       "origin/feature/x", 3, 1},
      {"# branch.ab +x -2\0"sv, std::nullopt, std::nullopt, 0, 2},
      {"# branch.ab  +-4 --5 junk\0"sv, std::nullopt, std::nullopt, -4, -5},
      {"# branch.head\0"sv, std::nullopt, std::nullopt, 0, 0},
      {""sv, std::nullopt, std::nullopt, 0, 0},
  };
  for (const auto& c : cases) {
    const auto repo = parse(c.output);
    EXPECT_EQ(repo.branch, c.branch) << c.output;
    EXPECT_EQ(repo.upstream, c.upstream) << c.output;
    EXPECT_EQ(repo.ahead, c.ahead) << c.output;
    EXPECT_EQ(repo.behind, c.behind) << c.output;
  }
}

TEST(PorcelainStatusTest, Changes) {
  struct Case {
    std::string_view output;
    std::vector<wire::GitFileEntry> staged;
    std::vector<wire::GitFileEntry> unstaged;
  };
  // The copy with two NULs has an empty source, while the rename that ends the output has none.
  // "1" alone has no status letters and adds nothing; "1 X" adds an entry with an empty path, its
  // unknown letter read as Modified.
  const Case cases[] = {
      {"1 MM N... 100644 100644 100644 a b two words.txt\0"sv,
       {{"two words.txt", std::nullopt, S::Modified}},
       {{"two words.txt", std::nullopt, S::Modified}}},
      {"1 A. N... 0 100644 100644 0 b new\nline\0"sv, {{"new\nline", std::nullopt, S::Added}}, {}},
      {"1 .D N... 100644 100644 0 a a gone\0"sv, {}, {{"gone", std::nullopt, S::Deleted}}},
      {"1 .T N... 100644 120000 120000 a a link\0"sv, {}, {{"link", std::nullopt, S::Typechange}}},
      {"2 R. N... 100644 100644 100644 a a R100 new name\0old name\0? after\0"sv,
       {{"new name", "old name", S::Renamed}},
       {{"after", std::nullopt, S::Untracked}}},
      {"2 C. N... 100644 100644 100644 a a C75 copy\0\0"sv, {{"copy", "", S::Copied}}, {}},
      {"2 R. N... 100644 100644 100644 a a R100 last\0"sv, {{"last", std::nullopt, S::Renamed}}, {}},
      {"u UU N... 100644 100644 100644 100644 a b c both sides\0"sv, {}, {{"both sides", std::nullopt, S::Conflicted}}},
      {"? spaced out\0! ignored\0"sv, {}, {{"spaced out", std::nullopt, S::Untracked}}},
      {"?x\0"sv, {}, {{"", std::nullopt, S::Untracked}}},
      {"1\0"sv, {}, {}},
      {"1 X\0"sv, {{"", std::nullopt, S::Modified}}, {}},
  };
  for (const auto& c : cases) {
    const auto repo = parse(c.output);
    EXPECT_EQ(repo.staged, c.staged) << c.output;
    EXPECT_EQ(repo.unstaged, c.unstaged) << c.output;
  }
}

TEST(GitLogParseTest, Records) {
  const std::vector<wire::GitCommit> expected = {
      {"h1", "Ann", 100, "first"},
      {"h2", "Bo", 0, ""},
      {"h3", "", 0, ""},
      {"h4", "Cy", 5, "s"},
  };
  const std::string f = "\x1f";                                                       // between fields
  const std::string r = "\x1e";                                                       // after each commit
  // Covers a time that is not a number, which becomes 0, missing fields, an extra field that is
  // dropped, and line breaks between commits. The last record has no hash and is left out.
  const std::string output = "h1" + f + "Ann" + f + "100" + f + "first" + r + "\n" +  //
                             "h2" + f + "Bo" + f + "later" + f + r + "\r\n" +         //
                             "h3" + r +                                               //
                             "h4" + f + "Cy" + f + "5" + f + "s" + f + "extra" + r + "\n" + f + "nobody" + r + "\n";
  EXPECT_EQ(git::parse_log(output), expected);
  EXPECT_TRUE(git::parse_log("").empty());
}

TEST(GitBranchesParseTest, Lines) {
  const std::vector<wire::GitBranch> expected = {{"main", true}, {"topic", false}, {"x", false}};
  // Only a star marks the current branch, so "+" does not. The detached HEAD entry, the line
  // without a tab and the one with an empty name are skipped, and the last line counts without a
  // newline.
  EXPECT_EQ(git::parse_branches("*\tmain\r\n \ttopic\n*\t(HEAD detached at 1a2b)\nno tab\n \t\n+\tx"), expected);
}

}  // namespace
