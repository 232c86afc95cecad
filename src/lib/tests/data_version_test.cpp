/*
 * Checks the text form of the data version, a round trip through the marker file, and how reading
 * and writing fail. A missing marker is version 0, while one that is there but cannot be read is
 * an error, so callers can tell a new folder from a damaged one.
 */
#include "lib/data_version.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "lib/tests/test_env.h"

namespace {

TEST(DataVersionTest, ParseTable) {
  struct Case {
    const char* text;
    std::uint32_t expected;
  };
  // Blanks around the number and one plus sign are allowed; whatever else does not parse gives 0.
  // 4294967295 is the largest 32-bit value, and one more gives 0 instead of wrapping or stopping
  // at the limit. The last text is split in two because a hex escape would otherwise swallow the
  // digit after it.
  const Case cases[] = {
      {"1", 1},          {"1\n", 1},   {" 1 ", 1},    {"+1", 1},     {"007", 7},
      {"4294967295", 4294967295u},     {"4294967296", 0},             {"", 0},
      {"+", 0},          {"-1", 0},    {"-0", 0},     {"one", 0},    {"1a", 0},
      {"1 2", 0},        {"++1", 0},   {"\xff" "1", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lib::parse_data_version(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(DataVersionTest, WriteAndReadBack) {
  lib::testing::TempDir dir;
  EXPECT_EQ(lib::read_data_version(dir.path()).value(), 0u) << "missing file";
  ASSERT_TRUE(lib::write_data_version(dir.path(), 1).ok());
  EXPECT_EQ(lib::testing::read_text(dir.path() / "data_version"), "1");
  EXPECT_EQ(lib::read_data_version(dir.path()).value(), 1u);
}

// A FIFO at the name is not waited for, a huge file is not read whole and a
// link is not followed: each is an error naming the marker, never a version
// that would have the layout steps run and the marker written again.
TEST(DataVersionTest, AMarkerThatCannotBeReadIsAnError) {
  lib::testing::TempDir dir;
  const auto marker = dir.path() / "data_version";
  // Holds a valid version, so a reader that followed the link would succeed with 1 and fail the
  // test.
  lib::testing::write_text(dir.path() / "elsewhere", "1");
  // The second maker writes a "1" and 1048576 blanks, which would parse as 1 if it were read
  // whole; it has to be refused for its size.
  const std::function<void()> makers[] = {
      [&] { ASSERT_EQ(::mkfifo(marker.c_str(), 0600), 0); },
      [&] { lib::testing::write_text(marker, "1" + std::string(1u << 20, ' ')); },
      [&] { std::filesystem::create_symlink(dir.path() / "elsewhere", marker); },
      [&] { std::filesystem::create_symlink(dir.path() / "nothing", marker); },
      [&] { std::filesystem::create_directory(marker); },
  };
  for (const auto& make : makers) {
    // Removes a link and not its target, so "elsewhere" is still there for later rows.
    std::filesystem::remove_all(marker);
    make();
    const auto version = lib::read_data_version(dir.path());
    ASSERT_FALSE(version.ok());
    EXPECT_NE(lib::to_string(version.error()).find(marker.string()), std::string::npos)
        << lib::to_string(version.error());
  }
}

TEST(DataVersionTest, WriteFailureIsConfigError) {
  lib::testing::TempDir dir;
  // The folder is never created: write_data_version does not make it, and fails when it tries to
  // create its file there.
  const auto missing = dir.path() / "gone";
  const auto written = lib::write_data_version(missing, 1);
  ASSERT_FALSE(written.ok());
  ASSERT_TRUE(written.error().is<lib::AppError::Config>());
  EXPECT_EQ(lib::to_string(written.error()).rfind("config error: write data_version: create ", 0), 0u)
      << lib::to_string(written.error());
}

}  // namespace
