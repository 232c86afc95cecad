#include "backup/apply_pending_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

#include "backup/backup_files.h"
#include "backup/durable_dir.h"
#include "backup/file_bytes.h"
#include "backup/restore_boot_key.h"
#include "lib/data_dir.h"
#include "lib/diagnostic_log.h"
#include "lib/file_move.h"

namespace backup {
namespace {

// The data files the staged backup holds, one name a line, written once
// into the staging folder before the first file moves.
constexpr std::string_view kPlanName = "apply_plan";

std::set<std::string> parse_plan(std::string_view text) {
  std::set<std::string> names;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    if (is_data_file(line)) names.insert(line);
  }
  return names;
}

// The plan of an earlier, interrupted run, or a new one made from what the
// staging folder holds. None when the staging is no complete import (it
// has neither a plan nor a manifest).
lib::Result<std::optional<std::set<std::string>>> load_or_write_plan(const std::filesystem::path& staging) {
  const std::filesystem::path plan_path = staging / kPlanName;
  if (auto text = read_small_file(plan_path, 4096)) {
    return std::optional(parse_plan(std::string_view(reinterpret_cast<const char*>(text->data()), text->size())));
  }
  if (!has_metadata(staging / MANIFEST_NAME)) return std::optional<std::set<std::string>>();
  std::set<std::string> names;
  std::string text;
  for (std::string_view name : DATA_FILES) {
    if (!has_metadata(staging / name)) continue;
    names.emplace(name);
    text.append(name).push_back('\n');
  }
  if (auto written = write_durably(plan_path, text); !written) return written.error();
  return std::optional(std::move(names));
}

// A restored file is its owner's alone, also when an older build staged
// it with the default permissions.
void restrict_to_owner(const std::filesystem::path& staged) {
  const int fd = ::open(staged.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 && ::fchmod(fd, 0600) == 0) {
    ::close(fd);
    return;
  }
  lib::log_line("[backup] could not make " + staged.string() + " owner-only: " + std::strerror(errno));
  if (fd >= 0) ::close(fd);
}

// True when the staged file is in place afterwards, or was by an earlier run.
bool move_into_place(const std::filesystem::path& staged, const std::filesystem::path& live) {
  if (!has_metadata(staged)) return true;
  restrict_to_owner(staged);
  if (lib::move_file(staged, live)) return true;
  lib::log_line("[backup] failed to move " + staged.string() + " into place");
  return false;
}

void remove_side_files(const std::filesystem::path& dir) {
  std::error_code ignored;
  for (std::string_view name : DATABASE_SIDE_FILES) std::filesystem::remove(dir / name, ignored);
}

// Puts every planned file in place and removes the others; false when a
// file could not be moved.
bool replace_data_files(const std::filesystem::path& dir, const std::filesystem::path& staging,
                        const std::set<std::string>& plan, const ApplyProbe& probe) {
  bool all_moved = true;
  for (std::string_view name : DATA_FILES) {
    // The old database's journal must never be applied to the restored one.
    if (name == DATABASE_NAME) remove_side_files(dir);
    if (plan.contains(std::string(name))) {
      all_moved = move_into_place(staging / name, dir / name) && all_moved;
    } else {
      std::error_code ignored;
      std::filesystem::remove(dir / name, ignored);
    }
    if (probe) probe("move " + std::string(name));
  }
  return all_moved;
}

// Everything staged but the plan, so that no copy of the key outlives the
// marker; the plan still tells a later run that the files are in place.
void clear_staging(const std::filesystem::path& staging) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(staging, ignored)) {
    if (entry.path().filename() != kPlanName) std::filesystem::remove_all(entry.path(), ignored);
  }
}

void discard(const std::filesystem::path& marker, const std::filesystem::path& staging) {
  remove_durably(marker);
  std::error_code ignored;
  std::filesystem::remove_all(staging, ignored);
}

}  // namespace

lib::Result<void> apply_pending_import(const ApplyProbe& probe) {
  auto dir = lib::data_dir();
  if (!dir) return dir.error();
  const std::filesystem::path marker = dir.value() / PENDING_MARKER;
  if (!has_metadata(marker)) return {};
  const std::filesystem::path staging = dir.value() / STAGING_DIR;
  auto plan = load_or_write_plan(staging);
  if (!plan) return plan.error();
  if (!plan.value()) {
    lib::log_line("[backup] pending import has no complete staging folder; discarded");
    discard(marker, staging);
    return {};
  }
  if (probe) probe("plan");
  const bool all_moved = replace_data_files(dir.value(), staging, *plan.value(), probe);
  (void)sync_dir(dir.value());
  if (probe) probe("sync");
  restore_boot_key(staging / BOOT_KEY_NAME, dir.value());
  if (probe) probe("key");
  if (!all_moved) {
    lib::log_line("[backup] pending import kept for the next start");
    return {};
  }
  clear_staging(staging);
  if (probe) probe("clear");
  // The marker must be gone for good before its staging folder goes.
  remove_durably(marker);
  if (probe) probe("marker");
  std::error_code ignored;
  std::filesystem::remove_all(staging, ignored);
  if (probe) probe("staging");
  lib::log_line("[backup] applied pending import");
  return {};
}

}  // namespace backup
