#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/json_writer.h"

namespace wire {

// One entry of a local directory; times in seconds since the epoch.
struct LocalEntry {
  std::string name;
  std::string path;
  bool is_dir = false;
  bool is_symlink = false;
  std::uint64_t size = 0;
  std::optional<std::int64_t> mtime;
  std::optional<std::int64_t> created;  // none where the file system keeps no birth time
};

// A listed local directory; `parent` is none at the root.
struct LocalListing {
  std::string path;
  std::optional<std::string> parent;
  std::vector<LocalEntry> entries;
};

// A place to start browsing from: the root or a mounted volume.
struct LocalDrive {
  std::string name;
  std::string path;
};

void write_json(lib::JsonWriter& out, const LocalEntry& entry);
void write_json(lib::JsonWriter& out, const LocalListing& listing);
void write_json(lib::JsonWriter& out, const LocalDrive& drive);

}  // namespace wire
