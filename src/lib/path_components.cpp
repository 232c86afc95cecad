/*
 * Rebuilds and compares paths purely by their components; ".." is kept, so "/a/../b" and "/b"
 * count as different.
 */
#include "lib/path_components.h"

namespace lib {

std::filesystem::path clean_path(const std::filesystem::path& p) {
  std::filesystem::path out;
  for (const auto& part : p) {
    // A trailing slash yields an empty last component, and appending it would put the slash back.
    if (part.empty() || part == ".") continue;
    out /= part;
  }
  return out;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto ca = clean_path(a), cb = clean_path(b);
  auto ia = ca.begin(), ib = cb.begin();
  for (; ia != ca.end() && ib != cb.end(); ++ia, ++ib) {
    if (ia->native() != ib->native()) return false;
  }
  return ia == ca.end() && ib == cb.end();
}

}  // namespace lib
