/*
 * Finds X11 colours by name in a table grouped by name length at compile time. kIndex holds where
 * each length starts in kSorted, so a lookup compares only names as long as the one asked for, in
 * database order.
 */
#include "color/x11_names.h"

#include <array>

namespace tvt::color {
namespace {

constexpr NamedColor kDatabase[] = {
#include "color/x11_color_names.inc"
};
constexpr size_t kCount = std::size(kDatabase);

// start[len] is the first name of that length, start[len + 1] its end.
using LengthIndex = std::array<size_t, kMaxColorNameLen + 2>;

constexpr LengthIndex buildIndex() {
  LengthIndex start{};
  // Counts go one slot late so that the running sum turns them into starts: two names of length 3
  // and one of length 4 give start[3] = 0, start[4] = 2 and start[5] = 3. A 22-byte name uses the
  // last slot, 23.
  for (const NamedColor& c : kDatabase) ++start[c.name.size() + 1];
  for (size_t len = 1; len < start.size(); ++len) start[len] += start[len - 1];
  return start;
}

constexpr LengthIndex kIndex = buildIndex();

// A counting sort on the length keeps database order within each length.
constexpr std::array<NamedColor, kCount> sortByLength() {
  std::array<NamedColor, kCount> sorted{};
  LengthIndex next = kIndex;
  for (const NamedColor& c : kDatabase) sorted[next[c.name.size()]++] = c;
  return sorted;
}

constexpr std::array<NamedColor, kCount> kSorted = sortByLength();

constexpr bool lengthsInRange() {
  for (const NamedColor& c : kDatabase) {
    if (c.name.size() < kMinColorNameLen || c.name.size() > kMaxColorNameLen) return false;
  }
  return true;
}
static_assert(lengthsInRange());

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Both texts must have the same length, since only a.size() bounds the loop; lookupX11Color passes
// only names of equal length.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::span<const NamedColor> x11Colors() { return kSorted; }

std::span<const NamedColor> x11ColorsOfLength(size_t len) {
  if (len < kMinColorNameLen || len > kMaxColorNameLen) return {};
  return std::span(kSorted).subspan(kIndex[len], kIndex[len + 1] - kIndex[len]);
}

std::optional<Rgb> lookupX11Color(std::string_view name) {
  for (const NamedColor& c : x11ColorsOfLength(name.size())) {
    if (equalsIgnoringCase(name, c.name)) return c.rgb;
  }
  return std::nullopt;
}

}  // namespace tvt::color
