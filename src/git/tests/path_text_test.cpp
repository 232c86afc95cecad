/*
 * Checks that path_for_page and path_from_page undo each other for plain and quoted paths, and
 * that malformed quoted texts are refused.
 */
#include "git/path_text.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(GitPathText, UnicodePathsTravelAsTheyAre) {
  // A backslash or a quote inside a UTF-8 path causes no quoting; only a leading quote does.
  for (const std::string& path : {"a.txt"s, "dir/with space"s, "new\nline"s, "caf\xC3\xA9.txt"s, "a\\b"s, "x\"y"s}) {
    EXPECT_EQ(git::path_for_page(path), path);
    EXPECT_EQ(git::path_from_page(path).value(), path);
  }
}

TEST(GitPathText, OtherPathsAreQuotedAsGitQuotesThemAndComeBackExactly) {
  // The last case is a four-byte character with a wrong final byte, so all four bytes become
  // octal.
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"caf\xE9.txt", R"("caf\351.txt")"},
      {"\xFF\xFE", R"("\377\376")"},
      // The character stays readable beside the stray byte.
      {"\xC3\xA9\xE9", "\"\xC3\xA9\\351\""},
      {"\"quoted\"", R"("\"quoted\"")"},
      {"tab\t\xE9\\", R"("tab\t\351\\")"},
      {"\x1b[31m\xE9", R"("\033[31m\351")"},
      {"\xF0\x9F\x98\xE9", R"("\360\237\230\351")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(git::path_for_page(c.bytes), c.shown);
    auto back = git::path_from_page(c.shown);
    ASSERT_TRUE(back) << c.shown;
    EXPECT_EQ(back.value(), c.bytes) << c.shown;
  }
}

TEST(GitPathText, AQuotedTextItCouldNotHaveWrittenIsRefused) {
  // Among these, \400 exceeds one byte, \000 is NUL and \35 lacks a digit.
  for (const std::string& text : {"\""s, R"("open)"s, R"("a"b")"s, R"("\q")"s, R"("\4000")"s, R"("\000")"s,
                                 R"("\35")"s, R"("trailing\")"s}) {
    auto back = git::path_from_page(text);
    ASSERT_FALSE(back) << text;
    EXPECT_EQ(lib::to_string(back.error()), "not a path the git panel listed: " + text);
  }
}

}  // namespace
