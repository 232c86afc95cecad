/*
 * Turns the command list into a table built at compile time and looks commands up by name. The
 * entries are copied into groups of equal name length, so a lookup compares only names as long as
 * the one asked for. Both tables are constants, so returned pointers stay valid and threads can
 * read them without a lock.
 */
#include "commands/command_table.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "commands/command_handlers.h"

namespace commands {
namespace {

constexpr CommandEntry entry(std::string_view name, CommandMode mode, CommandHandler handler) {
  return {name, mode, handler, nullptr};
}

constexpr CommandEntry entry(std::string_view name, CommandMode mode, AsyncCommandHandler handler) {
  return {name, mode, nullptr, handler};
}

constexpr std::array kCommands = {
#define TOLMO_COMMAND_ENTRY(name, mode) entry(#name, CommandMode::mode, &handle_##name),
    TOLMO_COMMANDS(TOLMO_COMMAND_ENTRY)
#undef TOLMO_COMMAND_ENTRY
};

constexpr std::size_t kLongestName =
    std::max_element(kCommands.begin(), kCommands.end(), [](const CommandEntry& a, const CommandEntry& b) {
      return a.name.size() < b.name.size();
    })->name.size();

// The commands ordered by name length, and where each length starts: the
// names of length n are byLength[start[n]] up to byLength[start[n + 1]].
struct LengthIndex {
  std::array<CommandEntry, kCommands.size()> by_length{};
  // One slot for each length from 0 to the longest, plus an end mark. git_log, the only seven-byte
  // name, sits at by_length[0]: start[7] is 0 and start[8] is 1.
  std::array<std::size_t, kLongestName + 2> start{};
};

constexpr LengthIndex build_index() {
  LengthIndex index;
  std::size_t filled = 0;
  for (std::size_t length = 0; length <= kLongestName; ++length) {
    index.start[length] = filled;
    for (const auto& entry : kCommands) {
      if (entry.name.size() == length) index.by_length[filled++] = entry;
    }
  }
  index.start[kLongestName + 1] = filled;
  return index;
}

constexpr LengthIndex kIndex = build_index();

}  // namespace

const CommandEntry* find_command(std::string_view name) {
  // Also keeps name.size() + 1 inside start.
  if (name.size() > kLongestName) return nullptr;
  for (std::size_t i = kIndex.start[name.size()]; i < kIndex.start[name.size() + 1]; ++i) {
    if (kIndex.by_length[i].name == name) return &kIndex.by_length[i];
  }
  return nullptr;
}

std::span<const CommandEntry> all_commands() { return kCommands; }

}  // namespace commands
