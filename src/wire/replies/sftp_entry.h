#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json_writer.h"

namespace wire {

// One remote directory entry; `mtime` and `mode` only when the server sends them.
struct SftpEntry {
  std::string name;
  std::string path;
  bool is_dir = false;
  bool is_symlink = false;
  std::uint64_t size = 0;
  std::optional<std::uint64_t> mtime;
  std::optional<std::uint32_t> mode;
};

void write_json(lib::JsonWriter& out, const SftpEntry& entry);

}  // namespace wire
