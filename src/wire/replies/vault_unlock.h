#pragma once

#include <string>

#include "lib/json_writer.h"

namespace wire {

// Where the vault snapshot is and whether an unreadable one was moved aside.
// The vault key itself stays in the backend: the page never needs it, and a
// reply may end up in the page's logs.
struct VaultUnlock {
  std::string snapshot_path;
  bool was_quarantined = false;
};

void write_json(lib::JsonWriter& out, const VaultUnlock& unlock);

}  // namespace wire
