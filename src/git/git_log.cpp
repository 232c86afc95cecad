/*
 * Reads commit history by running git log with a format that separates fields and records by
 * control bytes, then splitting the output into commits. A repository without commits gives an
 * empty list instead of git's error.
 */
#include "git/git_log.h"

#include <charconv>

#include "git/git_runner.h"

namespace git {
namespace {

// These two bytes must match %x1e and %x1f in git_log's format.
constexpr char kRecordEnd = '\x1e';
constexpr char kFieldEnd = '\x1f';

// Keeps empty pieces and returns at least one, even for empty text, so fields[0] in parse_log
// exists.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (true) {
    const auto at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

// The whole text must be a number: "12x" and "" both give 0.
std::int64_t read_time(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

// Recognises git's English messages, which relies on the C locale that git_runner sets.
bool is_empty_history(const lib::AppError& error) {
  const auto* other = error.get_if<lib::AppError::Other>();
  return other != nullptr && (other->message.find("does not have any commits") != std::string::npos ||
                              other->message.find("bad default revision") != std::string::npos);
}

}  // namespace

std::vector<wire::GitCommit> parse_log(std::string_view output) {
  std::vector<wire::GitCommit> commits;
  for (auto record : split(output, kRecordEnd)) {
    // Git puts a newline after each record's end byte, so it lands at the start of the next piece;
    // after the last record it leaves a piece that becomes empty and is skipped.
    const auto start = record.find_first_not_of("\r\n");
    record.remove_prefix(start == std::string_view::npos ? record.size() : start);
    const auto fields = split(record, kFieldEnd);
    if (fields[0].empty()) continue;
    auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string_view(); };
    commits.push_back({std::string(fields[0]), std::string(field(1)), read_time(field(2)), std::string(field(3))});
  }
  return commits;
}

lib::Result<std::vector<wire::GitCommit>> git_log(const std::filesystem::path& repo, std::uint32_t limit) {
  // --no-show-signature: with log.showSignature set, a repository's own
  // gpg.program would run for every signed commit listed.
  auto output = run_git(
      repo, {"log", "-n" + std::to_string(limit), "--no-show-signature", "--format=%H%x1f%an%x1f%at%x1f%s%x1e"});
  if (!output) {
    if (is_empty_history(output.error())) return std::vector<wire::GitCommit>{};
    return output.error();
  }
  return parse_log(output.value());
}

}  // namespace git
