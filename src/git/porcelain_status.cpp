/*
 * Turns one NUL-separated status output from git into the fields and change lists of a Repo.
 * parse_porcelain_status walks the records in order and picks a parser by the first character; a
 * rename or copy also pulls the following record from the same Records object. Text is cut as
 * views into the caller's output, and strings are made only when something is stored. Malformed
 * records raise no error: missing pieces become empty paths, zero counts or no entry.
 */
#include "git/porcelain_status.h"

#include <charconv>
#include <vector>

#include "git/path_text.h"
#include "lib/unicode_text.h"

namespace git {
namespace {

// Splits at single spaces into at most `max` pieces, the last one keeping
// the rest of the text.
std::vector<std::string_view> split_spaces(std::string_view text, std::size_t max) {
  std::vector<std::string_view> pieces;
  // One slot is kept for the rest, so a path with spaces survives whole: with max 9, eight cuts
  // leave "two words.txt" as the ninth piece.
  while (pieces.size() + 1 < max) {
    const auto space = text.find(' ');
    if (space == std::string_view::npos) break;
    pieces.push_back(text.substr(0, space));
    text.remove_prefix(space + 1);
  }
  pieces.push_back(text);
  return pieces;
}

// An optional sign and decimal digits only; anything else reads as 0.
std::int64_t read_count(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

// Expects a letter other than '.', which add_change filters out first; M and any letter not listed
// read as Modified.
wire::GitFileStatus status_of(char letter) {
  switch (letter) {
    case 'A': return wire::GitFileStatus::Added;
    case 'C': return wire::GitFileStatus::Copied;
    case 'D': return wire::GitFileStatus::Deleted;
    case 'R': return wire::GitFileStatus::Renamed;
    case 'T': return wire::GitFileStatus::Typechange;
    default: return wire::GitFileStatus::Modified;
  }
}

void parse_header(std::string_view header, wire::GitStatus::Repo& status) {
  if (header.starts_with("branch.head ")) {
    const auto name = header.substr(12);
    // On a detached HEAD, branch keeps the value the caller gave it.
    if (name != "(detached)") status.branch = lib::utf8_lossy(name);
  } else if (header.starts_with("branch.upstream ")) {
    status.upstream = lib::utf8_lossy(header.substr(16));
  } else if (header.starts_with("branch.ab ")) {
    for (auto piece : split_spaces(header.substr(10), SIZE_MAX)) {
      // The sign picks the field and is cut off before reading, so "+3 -1" gives ahead 3 and
      // behind 1.
      if (piece.starts_with('+')) status.ahead = read_count(piece.substr(1));
      if (piece.starts_with('-')) status.behind = read_count(piece.substr(1));
    }
  }
}

void add_change(std::string_view xy, std::string_view path, const std::optional<std::string>& orig_path,
                wire::GitStatus::Repo& status) {
  const char x = xy.size() > 0 ? xy[0] : '.';
  const char y = xy.size() > 1 ? xy[1] : '.';
  // x is the index side and y the working tree side; "MM" puts the same path in both lists.
  if (x != '.') status.staged.push_back({path_for_page(path), orig_path, status_of(x)});
  if (y != '.') status.unstaged.push_back({path_for_page(path), orig_path, status_of(y)});
}

// Records separated by NUL; a rename record takes the next one as its source.
class Records {
 public:
  explicit Records(std::string_view output) : rest_(output) {}
  std::optional<std::string_view> next() {
    if (done_) return std::nullopt;
    const auto nul = rest_.find('\0');
    const auto record = rest_.substr(0, nul);
    // The piece after the last NUL is still handed out once, even when empty; done_ then ends the
    // walk.
    if (nul == std::string_view::npos) {
      done_ = true;
    } else {
      rest_.remove_prefix(nul + 1);
    }
    return record;
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

// An ordinary change ("1") or a rename or copy ("2"), whose source path is
// the record after it.
void parse_change(std::string_view text, Records& records, wire::GitStatus::Repo& status) {
  const bool renamed = text[0] == '2';
  // The path is the last field, so a record with fewer fields than this gets an empty path.
  const std::size_t fields = renamed ? 10 : 9;
  const auto pieces = split_spaces(text, fields);
  const std::string_view xy = pieces.size() > 1 ? pieces[1] : "..";
  const std::string_view path = pieces.size() >= fields ? pieces.back() : "";
  std::optional<std::string> orig_path;
  if (renamed) {
    // The source has to be consumed here, or the main loop would parse that path as a record of
    // its own.
    if (auto source = records.next()) orig_path = path_for_page(*source);
  }
  add_change(xy, path, orig_path, status);
}

void parse_unmerged(std::string_view text, wire::GitStatus::Repo& status) {
  const auto pieces = split_spaces(text, 11);
  const std::string_view path = pieces.size() >= 11 ? pieces.back() : "";
  status.unstaged.push_back({path_for_page(path), std::nullopt, wire::GitFileStatus::Conflicted});
}

void parse_untracked(std::string_view text, wire::GitStatus::Repo& status) {
  const auto path = text.starts_with("? ") ? text.substr(2) : std::string_view();
  status.unstaged.push_back({path_for_page(path), std::nullopt, wire::GitFileStatus::Untracked});
}

}  // namespace

void parse_porcelain_status(std::string_view output, wire::GitStatus::Repo& status) {
  // The output ends with a NUL, so the text after it is one empty record and
  // does not stand for a missing rename source.
  if (output.ends_with('\0')) output.remove_suffix(1);
  Records records(output);
  while (auto record = records.next()) {
    const std::string_view text = *record;
    // The branches below read text[0], so an empty record has to be skipped first.
    if (text.empty()) continue;
    if (text.starts_with("# ")) {
      parse_header(text.substr(2), status);
    } else if (text[0] == '1' || text[0] == '2') {
      parse_change(text, records, status);
    } else if (text[0] == '?') {
      parse_untracked(text, status);
    } else if (text[0] == 'u') {
      parse_unmerged(text, status);
    }
  }
}

}  // namespace git
