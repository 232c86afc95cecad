#include "lib/data_version.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "lib/tests/test_env.h"

namespace {

TEST(DataVersionTest, ParseTable) {
  struct Case {
    const char* text;
    std::uint32_t expected;
  };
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
  EXPECT_EQ(lib::read_data_version(dir.path()), 0u) << "missing file";
  ASSERT_TRUE(lib::write_data_version(dir.path(), 1).ok());
  EXPECT_EQ(lib::testing::read_text(dir.path() / "data_version"), "1");
  EXPECT_EQ(lib::read_data_version(dir.path()), 1u);
}

// A FIFO at the name is not waited for and a huge file is not read whole:
// either counts as no marker.
TEST(DataVersionTest, AFifoOrAHugeFileCountsAsVersionZero) {
  lib::testing::TempDir fifo_dir;
  ASSERT_EQ(::mkfifo((fifo_dir.path() / "data_version").c_str(), 0600), 0);
  EXPECT_EQ(lib::read_data_version(fifo_dir.path()), 0u);
  lib::testing::TempDir huge_dir;
  lib::testing::write_text(huge_dir.path() / "data_version", "1" + std::string(1u << 20, ' '));
  EXPECT_EQ(lib::read_data_version(huge_dir.path()), 0u);
}

TEST(DataVersionTest, WriteFailureIsConfigError) {
  lib::testing::TempDir dir;
  const auto missing = dir.path() / "gone";
  const auto written = lib::write_data_version(missing, 1);
  ASSERT_FALSE(written.ok());
  ASSERT_TRUE(written.error().is<lib::AppError::Config>());
  EXPECT_EQ(lib::to_string(written.error()).rfind("config error: write data_version: create ", 0), 0u)
      << lib::to_string(written.error());
}

}  // namespace
