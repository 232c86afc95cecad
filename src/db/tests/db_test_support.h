/*
 * Gives the database tests a scratch directory, shortcuts for opening a database and running setup
 * SQL, and the sqlite3 shell as a second reader. Declaring the TempDir before a handle lets the
 * connection close before its files are deleted.
 */
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db/sqlite_handle.h"

extern char** environ;

namespace db::testing {

// A fresh directory under the system temp folder, removed with its contents.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolmo-db-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so path_ is taken from pattern only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
  }
  ~TempDir() {
    // Passing an error_code keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path db_file() const { return path_ / "tolmo.db"; }
  std::string db_url() const { return "sqlite:" + db_file().string(); }

 private:
  std::filesystem::path path_;
};

// Runs the sqlite3 command-line shell on `file` and returns what it printed,
// so the schema is checked by a reader other than our own layer.
inline std::string sqlite3_cli(const std::filesystem::path& file, const std::string& sql) {
  int out[2];
  if (pipe(out) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string file_arg = file.string();
  // Reading /dev/null as the init file keeps a user's own sqlite3 settings from changing the
  // output format.
  std::vector<char*> argv = {const_cast<char*>("sqlite3"),
                             const_cast<char*>("-batch"),
                             const_cast<char*>("-init"),
                             const_cast<char*>("/dev/null"),
                             file_arg.data(),
                             const_cast<char*>(sql.c_str()),
                             nullptr};
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its copy of the write end, or the read loop below would never see the
  // end of the output.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start sqlite3");
  }
  std::string output;
  char buffer[4096];
  // Reading to the end comes before waitpid: a child with more output than the pipe holds would
  // block and never exit.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "sqlite3 failed on: " << sql;
  return output;
}

inline db::SqliteHandle open_existing(const std::filesystem::path& file) {
  // ExistingOnly makes a wrong path fail here instead of yielding an empty database.
  auto handle = db::SqliteHandle::open(file, db::OpenMode::ExistingOnly);
  if (!handle) {
    throw std::runtime_error("open " + file.string() + ": " + lib::to_string(handle.error()));
  }
  return std::move(handle.value());
}

inline void exec_or_fail(db::SqliteHandle& handle, const std::string& sql) {
  auto done = handle.exec(sql, "test setup");
  // ASSERT_TRUE returns from this helper only; the calling test records the failure and carries
  // on.
  ASSERT_TRUE(done.ok()) << lib::to_string(done.error());
}

}  // namespace db::testing
