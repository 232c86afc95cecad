/*
 * Builds the argument and environment arrays and the stream redirections, then hands them to
 * posix_spawnp. These calls return their error code instead of setting errno, so a non-zero result
 * from adding a redirection or from the spawn goes straight into an Io error, whose code
 * is_program_not_found examines.
 */
#include "process/child_spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace process {
namespace {

// The name must be followed by '=' so that a longer name with the same start is kept: for PATH,
// "PATH=/bin" matches at index 4, while "PATHS=x" does not.
bool overridden(std::string_view entry, const EnvOverrides& env) {
  for (const auto& [name, value] : env) {
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') return true;
  }
  return false;
}

// Inherited entries with an overridden name are left out before the new ones are appended, because
// a duplicate would leave the choice of value to the child.
std::vector<std::string> child_environment(const EnvOverrides& env) {
  std::vector<std::string> out;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (!overridden(*entry, env)) out.emplace_back(*entry);
  }
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

// The result points into `texts`, so the strings must stay alive and unchanged while it is used;
// the closing null marks the end of the array.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// posix_spawn_file_actions_t with its destroy call tied to scope.
class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

int add_stdio(FileActions& actions, const ChildStdio& stdio) {
  if (stdio.stdin_null) {
    if (int rc = ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0)) return rc;
  }
  if (stdio.stdout_fd >= 0) {
    // dup2 gives the child a copy without the close-on-exec flag, so the stream survives the exec
    // even when the pipe descriptor itself does not.
    if (int rc = ::posix_spawn_file_actions_adddup2(actions.get(), stdio.stdout_fd, STDOUT_FILENO)) return rc;
  }
  if (stdio.stderr_fd >= 0) {
    if (int rc = ::posix_spawn_file_actions_adddup2(actions.get(), stdio.stderr_fd, STDERR_FILENO)) return rc;
  }
  return 0;
}

}  // namespace

lib::Result<pid_t> spawn_child(const std::string& program, const std::vector<std::string>& args,
                               const EnvOverrides& env, const ChildStdio& stdio) {
  std::vector<std::string> argv_texts{program};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = child_environment(env);
  auto argv = pointers(argv_texts);
  auto envp = pointers(env_texts);

  FileActions actions;
  const std::string context = "start " + program;
  if (int rc = add_stdio(actions, stdio))
    return lib::AppError::Io{std::error_code(rc, std::system_category()), context};
  pid_t pid = -1;
  // glibc reports a failed exec (such as a program missing from PATH) as the
  // return value, so a child that could not start is never mistaken for one
  // that did.
  if (int rc = ::posix_spawnp(&pid, program.c_str(), actions.get(), nullptr, argv.data(), envp.data())) {
    return lib::AppError::Io{std::error_code(rc, std::system_category()), context};
  }
  return pid;
}

bool is_program_not_found(const lib::AppError& error) {
  const auto* io = error.get_if<lib::AppError::Io>();
  return io != nullptr && io->code == std::errc::no_such_file_or_directory;
}

}  // namespace process
