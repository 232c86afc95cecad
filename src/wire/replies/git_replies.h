#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/json_writer.h"

namespace wire {

enum class GitFileStatus { Added, Copied, Deleted, Renamed, Typechange, Modified, Untracked, Conflicted };

// One changed path; `orig_path` is the source of a rename or copy.
struct GitFileEntry {
  std::string path;
  std::optional<std::string> orig_path;
  GitFileStatus status = GitFileStatus::Modified;
};

// git_status: no git program, not a repository, or the repository's state.
struct GitStatus {
  struct GitMissing {};
  struct NotARepo {};
  struct Repo {
    std::string root;
    std::optional<std::string> branch;  // none on a detached head
    std::optional<std::string> detached_at;
    std::optional<std::string> upstream;
    std::int64_t ahead = 0;
    std::int64_t behind = 0;
    std::vector<GitFileEntry> staged;
    std::vector<GitFileEntry> unstaged;
  };

  std::variant<GitMissing, NotARepo, Repo> state;
};

struct GitBranch {
  std::string name;
  bool current = false;
};

struct GitCommit {
  std::string hash;
  std::string author;
  std::int64_t time = 0;  // seconds since the epoch
  std::string subject;
};

void write_json(lib::JsonWriter& out, const GitFileEntry& entry);
void write_json(lib::JsonWriter& out, const GitStatus& status);
void write_json(lib::JsonWriter& out, const GitBranch& branch);
void write_json(lib::JsonWriter& out, const GitCommit& commit);

}  // namespace wire
