#pragma once

#include <optional>
#include <string>

#include "lib/json_writer.h"

namespace wire {

// The verdict on a private key text.
struct KeyInspection {
  bool valid = false;
  bool encrypted = false;
  std::optional<std::string> error;  // why the key is not usable
};

void write_json(lib::JsonWriter& out, const KeyInspection& inspection);

}  // namespace wire
