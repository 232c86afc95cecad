/*
 * Forms the page's entries from listing names or from a stat answer, and puts listings in order.
 * Both kinds take their attributes through fill_from_attrs, so missing values look the same in
 * each. The pairwise comparison and the sort share one ordering function and the same
 * lower-casing, so they cannot disagree.
 */
#include "sftp/remote_entry.h"

#include <algorithm>
#include <string>
#include <utility>

#include "sftp/remote_path.h"
#include "text/unicode_case.h"

namespace sftp {
namespace {

void fill_from_attrs(wire::SftpEntry& entry, const FileAttrs& attrs) {
  entry.is_dir = attrs.is_dir();
  // The file type is a single value, so at most one of the two flags is true, and an entry
  // described as a link sorts among the files even if it points to a directory. Without
  // permissions both are false.
  entry.is_symlink = attrs.is_symlink();
  entry.size = attrs.size.value_or(0);
  // An absent size becomes 0, while an absent mtime leaves the field as a new entry has it.
  if (attrs.mtime) entry.mtime = *attrs.mtime;
  entry.mode = attrs.permissions;
}

// The order on (is_dir, lower-cased name) pairs, shared by the comparison and the sort.
bool sorts_before(bool a_is_dir, const std::string& a_key, bool b_is_dir, const std::string& b_key) {
  if (a_is_dir != b_is_dir) return a_is_dir;
  return a_key < b_key;  // std::string compares its bytes as unsigned char
}

}  // namespace

wire::SftpEntry listing_entry(std::string_view dir, const NameEntry& name) {
  wire::SftpEntry entry;
  entry.name = name.filename;
  entry.path = remote_child_path(dir, name.filename);
  fill_from_attrs(entry, name.attrs);
  return entry;
}

wire::SftpEntry stat_entry(std::string_view path, const FileAttrs& attrs) {
  wire::SftpEntry entry;
  entry.name = remote_basename(path);
  entry.path = std::string(path);
  fill_from_attrs(entry, attrs);
  return entry;
}

bool cmp_sftp_entries(const wire::SftpEntry& a, const wire::SftpEntry& b) {
  return sorts_before(a.is_dir, text::to_lower_full(a.name), b.is_dir, text::to_lower_full(b.name));
}

void sort_listing(std::vector<wire::SftpEntry>& entries) {
  // Each name is lower-cased once, not once per comparison.
  std::vector<std::pair<std::string, wire::SftpEntry*>> keyed;
  keyed.reserve(entries.size());
  // The pairs point into entries, so that vector must not grow or be reordered until its elements
  // have been moved out.
  for (auto& entry : entries) keyed.emplace_back(text::to_lower_full(entry.name), &entry);
  // A directory Zoo comes before the files a.txt and B.txt. The names a and A have equal keys, so
  // the stable sort leaves them as they came.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return sorts_before(a.second->is_dir, a.first, b.second->is_dir, b.first);
  });
  std::vector<wire::SftpEntry> sorted;
  sorted.reserve(entries.size());
  for (auto& [key, entry] : keyed) sorted.push_back(std::move(*entry));
  entries = std::move(sorted);
}

std::vector<wire::SftpEntry> listing_entries(std::string_view dir, const std::vector<NameEntry>& names) {
  std::vector<wire::SftpEntry> entries;
  entries.reserve(names.size());
  for (const auto& name : names) entries.push_back(listing_entry(dir, name));
  sort_listing(entries);
  return entries;
}

}  // namespace sftp
