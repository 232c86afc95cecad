/*
 * Reads a process's command name from procfs, repairing invalid UTF-8 before trimming it; a
 * process that is gone gives none, like a failed read.
 */
#include "tab/process_name.h"

#include <fstream>
#include <sstream>

#include "lib/unicode_text.h"

namespace tab {

std::optional<std::string> process_name(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  const std::string name = lib::utf8_lossy(text.str());
  const std::string_view trimmed = lib::trim_whitespace(name);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace tab
