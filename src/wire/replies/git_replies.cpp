/*
 * Writes the git replies as JSON objects. A status opens with a kind that tells the reader which
 * other keys to expect, and only a repository adds more; its staged and unstaged files go through
 * write_entries, which calls the GitFileEntry overload for each path.
 */
#include "wire/replies/git_replies.h"

namespace wire {
namespace {

const char* status_name(GitFileStatus status) {
  switch (status) {
    case GitFileStatus::Added: return "added";
    case GitFileStatus::Copied: return "copied";
    case GitFileStatus::Deleted: return "deleted";
    case GitFileStatus::Renamed: return "renamed";
    case GitFileStatus::Typechange: return "typechange";
    case GitFileStatus::Modified: return "modified";
    case GitFileStatus::Untracked: return "untracked";
    // Shares the return below with values outside the enumeration, so the function returns a
    // string on every path.
    case GitFileStatus::Conflicted: break;
  }
  return "conflicted";
}

// Writes the key and its whole array into the object the caller has open; an empty list gives [].
void write_entries(lib::JsonWriter& out, const char* key, const std::vector<GitFileEntry>& entries) {
  out.key(key);
  out.begin_array();
  for (const auto& entry : entries) write_json(out, entry);
  out.end_array();
}

}  // namespace

void write_json(lib::JsonWriter& out, const GitFileEntry& entry) {
  out.begin_object();
  out.field("path", entry.path);
  out.field("orig_path", entry.orig_path);
  out.field("status", status_name(entry.status));
  out.end_object();
}

void write_json(lib::JsonWriter& out, const GitStatus& status) {
  out.begin_object();
  if (std::holds_alternative<GitStatus::GitMissing>(status.state)) {
    out.field("kind", "git_missing");
  } else if (std::holds_alternative<GitStatus::NotARepo>(status.state)) {
    out.field("kind", "not_a_repo");
  } else {
    // The two checks above leave Repo as the one remaining alternative; std::get would throw if
    // the variant gained another that is not tested first.
    const auto& repo = std::get<GitStatus::Repo>(status.state);
    out.field("kind", "repo");
    out.field("root", repo.root);
    out.field("branch", repo.branch);
    out.field("detached_at", repo.detached_at);
    out.field("upstream", repo.upstream);
    out.field("ahead", repo.ahead);
    out.field("behind", repo.behind);
    write_entries(out, "staged", repo.staged);
    write_entries(out, "unstaged", repo.unstaged);
  }
  out.end_object();
}

void write_json(lib::JsonWriter& out, const GitBranch& branch) {
  out.begin_object();
  out.field("name", branch.name);
  out.field("current", branch.current);
  out.end_object();
}

void write_json(lib::JsonWriter& out, const GitCommit& commit) {
  out.begin_object();
  out.field("hash", commit.hash);
  out.field("author", commit.author);
  out.field("time", commit.time);
  out.field("subject", commit.subject);
  out.end_object();
}

}  // namespace wire
