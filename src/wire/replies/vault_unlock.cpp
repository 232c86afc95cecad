#include "commands/replies/vault_unlock.h"

namespace commands {

void write_json(lib::JsonWriter& out, const VaultUnlock& unlock) {
  out.begin_object();
  out.field("snapshot_path", unlock.snapshot_path);
  out.field("was_quarantined", unlock.was_quarantined);
  out.end_object();
}

}  // namespace commands
