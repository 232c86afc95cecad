/*
 * Builds child paths within a length limit and charges them to a walk's running totals.
 * WalkBudget::child first gets the path from bounded_child_path, then counts the entry, then its
 * bytes; the first limit passed decides the error.
 */
#include "sftp/walk_budget.h"

#include "sftp/remote_path.h"
#include "sftp/sftp_error.h"

namespace sftp {
namespace {

// What an entry costs besides its paths: its place in the walk's lists.
constexpr std::size_t kEntryOverheadBytes = 64;

}  // namespace

lib::Result<std::string> bounded_child_path(std::string_view dir, std::string_view name) {
  std::string path = remote_child_path(dir, name);
  if (path.size() > kMaxPathBytes) {
    return sftp_error("a path longer than " + std::to_string(kMaxPathBytes) + " bytes: " + shown_path(path));
  }
  return path;
}

WalkBudget::WalkBudget(std::string_view root, WalkLimits limits) : root_(root), limits_(limits) {}

lib::Result<std::string> WalkBudget::child(std::string_view dir, std::string_view name, std::size_t copies) {
  auto path = bounded_child_path(dir, name);
  if (!path) return path;
  // Counted before comparing, so exactly max_entries entries are accepted and the next one fails.
  if (++entries_ > limits_.max_entries) {
    return sftp_error("the tree below " + shown_path(root_) + " has more than " +
                      std::to_string(limits_.max_entries) + " entries");
  }
  // Two copies of a 100-byte path add 2 * 100 + 64 = 264 bytes. Nothing is given back later, so
  // the total covers the whole walk.
  bytes_ += copies * path.value().size() + kEntryOverheadBytes;
  if (bytes_ > limits_.max_bytes) {
    return sftp_error("the tree below " + shown_path(root_) + " holds more than " + shown_size(limits_.max_bytes));
  }
  return path;
}

}  // namespace sftp
