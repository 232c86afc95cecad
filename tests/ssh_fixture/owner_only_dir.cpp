/*
 * Picks the first base folder whose resolved path, up to and including /, is closed to writes by
 * group and others, and makes the temporary folder there. Bases that fail the check are collected
 * for the error message.
 */
#include "tests/ssh_fixture/owner_only_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "tests/ssh_fixture/sshd_fixture.h"

namespace ssh_fixture {
namespace fs = std::filesystem;

namespace {

bool writable_by_owner_only(const fs::path& dir) {
  struct stat st {};
  // Mode 0755 passes; 0775 fails, and so does 1777, because the sticky bit does not count.
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool whole_path_writable_by_owner_only(const fs::path& dir) {
  std::error_code missing;
  // Resolving symbolic links first makes each parent_path() step a real folder; a base that does
  // not exist is simply rejected.
  fs::path at = fs::canonical(dir, missing);
  if (missing) return false;
  for (;; at = at.parent_path()) {
    if (!writable_by_owner_only(at)) return false;
    // The root is checked before the loop ends here; its parent is itself, so without this test
    // the walk would not stop.
    if (at == at.root_path()) return true;
  }
}

std::vector<fs::path> candidate_bases() {
  std::vector<fs::path> bases;
  for (const char* name : {"XDG_RUNTIME_DIR", "HOME"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && fs::path(value).is_absolute()) bases.emplace_back(value);
  }
  if (::geteuid() == 0) bases.emplace_back("/run");
  return bases;
}

}  // namespace

fs::path make_owner_only_temp_dir(const std::string& stem) {
  std::string tried;
  for (const fs::path& base : candidate_bases()) {
    if (whole_path_writable_by_owner_only(base)) return make_temp_dir((base / stem).c_str());
    tried += ' ';
    tried += base.string();
  }
  throw std::runtime_error("no folder writable by its owners only along its whole path among:" + tried);
}

}  // namespace ssh_fixture
