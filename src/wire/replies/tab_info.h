#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json_writer.h"

namespace wire {

// One live tab as the page sees it.
struct TabInfo {
  enum class Kind { Terminal, Ssh };

  std::uint64_t id = 0;
  std::string title;  // the host's display name for an SSH tab, else empty
  Kind kind = Kind::Terminal;
  std::optional<std::int64_t> host_id;
  std::optional<std::string> host_label;
  bool disable_sftp = false;
  bool disable_ssh = false;
};

void write_json(lib::JsonWriter& out, const TabInfo& tab);

}  // namespace wire
