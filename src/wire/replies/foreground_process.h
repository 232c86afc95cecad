#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json_writer.h"

namespace wire {

// The process group in front of a local tab's shell.
struct ForegroundProcess {
  std::int32_t pid = 0;
  std::optional<std::string> name;  // none when its command name cannot be read
};

void write_json(lib::JsonWriter& out, const ForegroundProcess& process);

}  // namespace wire
