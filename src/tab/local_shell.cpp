/*
 * Decides what a local tab starts: which shell program, with which arguments, in which directory.
 * The shell and the directory are chosen by trying the configured or requested value first and
 * then falling back to the environment and the system, rather than by reporting an error.
 */
#include "tab/local_shell.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <system_error>

#include "lib/diagnostic_log.h"
#include "lib/unicode_text.h"

namespace tab {

namespace {

constexpr std::array<const char*, 6> LOGIN_SHELLS = {"sh", "zsh", "ksh", "bash", "fish", "dash"};

// With the error_code form, a path that is missing or cannot be examined gives false instead of an
// exception.
bool is_regular_file(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::optional<std::string> find_on_path(const std::string& name, const std::string& path_list) {
  std::size_t start = 0;
  // The test is <= so that an empty last entry is tried too: for "/bin:" the second round has
  // start 5 and an empty directory, which leaves the bare name, relative to the current directory.
  while (start <= path_list.size()) {
    const std::size_t end = std::min(path_list.find(':', start), path_list.size());
    const std::string candidate = (std::filesystem::path(path_list.substr(start, end - start)) / name).string();
    if (is_regular_file(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> user_database_home() {
  const passwd* entry = ::getpwuid(::getuid());
  if (!entry || !entry->pw_dir || entry->pw_dir[0] == '\0') return std::nullopt;
  // Copied because getpwuid returns static storage that a later call may overwrite.
  return std::string(entry->pw_dir);
}

}  // namespace

std::string default_shell(const Environment& env) {
  const auto shell = env.get("SHELL");
  if (shell && !shell->empty() && lib::is_valid_utf8(*shell)) return *shell;
  return "/bin/sh";
}

std::string choose_shell(const std::optional<std::string>& configured, const Environment& env) {
  if (!configured) return default_shell(env);
  if (is_regular_file(*configured)) return *configured;
  // A name with a separator is already a path, so PATH is not searched for it.
  const bool bare_name = configured->find_first_of("/\\") == std::string::npos;
  if (const auto path = env.get("PATH"); bare_name && path) {
    if (auto found = find_on_path(*configured, *path)) return *found;
  }
  const std::string fallback = default_shell(env);
  lib::log_line("[tab] configured shell " + *configured + " not found; falling back to " + fallback);
  return fallback;
}

std::vector<std::string> login_args(const std::string& shell, bool login_shell) {
  if (!login_shell) return {};
  // Only the last path component is compared, so "/usr/bin/zsh" matches as "zsh".
  const std::string name = std::filesystem::path(shell).filename().string();
  if (!lib::is_valid_utf8(name)) return {};
  for (const char* known : LOGIN_SHELLS) {
    if (name == known) return {"-l"};
  }
  return {};
}

std::optional<std::string> working_directory(const std::optional<std::string>& requested, const Environment& env) {
  std::error_code ec;
  if (requested && std::filesystem::is_directory(*requested, ec)) return requested;
  if (const auto home = env.get("HOME"); home && !home->empty()) return home;
  return user_database_home();
}

}  // namespace tab
