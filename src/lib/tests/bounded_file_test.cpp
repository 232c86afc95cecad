/*
 * Reads several kinds of path through read_bounded_file and compares the text or the whole error
 * message. One `result` column serves both outcomes: the loop puts the error prefix and the path
 * in front of it when the read failed.
 */
#include "lib/bounded_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "lib/tests/test_env.h"

namespace {

namespace fs = std::filesystem;

TEST(BoundedFileTest, ReadsOnlyRegularFilesUpToTheLimit) {
  lib::testing::TempDir dir;
  const fs::path small = dir.path() / "small";
  // Ten bytes, to pin the limit as inclusive: a limit of 10 returns all of them, while 9 is an
  // error and not the first nine bytes.
  lib::testing::write_text(small, "0123456789");
  const fs::path link = dir.path() / "link";
  fs::create_symlink(small, link);
  const fs::path zero = dir.path() / "zero";
  // Links::Follow lets the link pass, but what it leads to must still be a regular file.
  fs::create_symlink("/dev/zero", zero);
  const fs::path fifo = dir.path() / "fifo";
  // A blocking open of a FIFO without a writer would wait forever, so the error row also shows
  // that the reader does not wait.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    fs::path path;
    std::size_t limit;
    lib::Links links;
    std::string result;  // the text read, or the error's display text after "io error: read {path}: "
  };
  const Case cases[] = {
      {small, 10, lib::Links::Refuse, "0123456789"},
      {small, 9, lib::Links::Refuse, "larger than 9 bytes: File too large"},
      {link, 10, lib::Links::Follow, "0123456789"},
      {link, 10, lib::Links::Refuse, "a symbolic link, not a regular file: Too many levels of symbolic links"},
      {zero, 10, lib::Links::Follow, "not a regular file: Invalid argument"},
      {fifo, 10, lib::Links::Follow, "not a regular file: Invalid argument"},
      {dir.path(), 10, lib::Links::Follow, "not a regular file: Invalid argument"},
  };
  for (const auto& c : cases) {
    auto read = lib::read_bounded_file(c.path, c.limit, c.links);
    const std::string got = read ? read.value() : lib::to_string(read.error());
    const std::string want = read ? c.result : "io error: read " + c.path.string() + ": " + c.result;
    EXPECT_EQ(got, want) << c.path;
  }
}

}  // namespace
