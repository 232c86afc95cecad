/*
 * Turns a pointer shape name into its number by a linear scan over a constant table. The table is
 * ordered by name length, which lets the scan stop early, and compile-time checks hold that order
 * and the length limits, so a misplaced entry breaks the build and not the lookup. Nothing here
 * changes at run time.
 */
#include "terminal/stream_mouse_shape.h"

#include <array>

namespace tvt::mouse_shape {

namespace {

// Several names may share one shape: hand and pointer both give 3.
struct Name {
  std::string_view text;
  uint32_t shape;
};

// Sorted by length, so a lookup compares only names as long as the one asked.
constexpr std::array<Name, 56> kNames{{
    {"help", 2},           {"hand", 3},           {"wait", 5},           {"cell", 6},
    {"text", 8},           {"copy", 11},          {"move", 12},          {"grab", 15},
    {"watch", 5},          {"cross", 7},          {"xterm", 8},          {"alias", 10},
    {"hand1", 15},         {"fleur", 17},         {"pointer", 3},        {"default", 0},
    {"no-drop", 13},       {"zoom-in", 32},       {"left_ptr", 0},       {"progress", 4},
    {"dnd-link", 10},      {"dnd-copy", 11},      {"dnd-move", 12},      {"grabbing", 16},
    {"n-resize", 20},      {"top_side", 20},      {"e-resize", 21},      {"s-resize", 22},
    {"w-resize", 23},      {"zoom-out", 33},      {"crosshair", 7},      {"ne-resize", 24},
    {"nw-resize", 25},     {"se-resize", 26},     {"sw-resize", 27},     {"ew-resize", 28},
    {"ns-resize", 29},     {"left_side", 23},     {"all-scroll", 17},    {"col-resize", 18},
    {"row-resize", 19},    {"right_side", 21},    {"not-allowed", 14},   {"dnd-no-drop", 13},
    {"bottom_side", 22},   {"nesw-resize", 30},   {"nwse-resize", 31},   {"context-menu", 1},
    {"vertical-text", 9},  {"question_arrow", 2}, {"left_ptr_watch", 4}, {"crossed_circle", 14},
    {"top_left_corner", 25}, {"top_right_corner", 24}, {"bottom_left_corner", 27}, {"bottom_right_corner", 26},
}};

// fromString stops at the first longer name, so an entry placed after a longer one would never be
// found.
constexpr bool sortedByLength() {
  for (size_t i = 1; i < kNames.size(); ++i) {
    if (kNames[i - 1].text.size() > kNames[i].text.size()) return false;
  }
  return true;
}
static_assert(sortedByLength());

// Both limits are tied to the table's first and last entry by the assertion below; a new shortest
// or longest name needs them changed too.
constexpr size_t kShortest = 4;
constexpr size_t kLongest = 19;
static_assert(kNames.front().text.size() == kShortest && kNames.back().text.size() == kLongest);

}  // namespace

std::optional<uint32_t> fromString(std::string_view name) {
  if (name.size() < kShortest || name.size() > kLongest) return std::nullopt;
  for (const Name& entry : kNames) {
    // For grab, the scan passes seven other four-letter names and returns 15. For Grab it finds no
    // match among them and stops at watch, the first five-letter name.
    if (entry.text.size() > name.size()) break;
    if (entry.text.size() == name.size() && entry.text == name) return entry.shape;
  }
  return std::nullopt;
}

}  // namespace tvt::mouse_shape
