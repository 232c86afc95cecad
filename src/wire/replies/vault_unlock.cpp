/*
 * Writes the unlock result as a JSON object of the snapshot path and quarantine flag.
 */
#include "wire/replies/vault_unlock.h"

namespace wire {

void write_json(lib::JsonWriter& out, const VaultUnlock& unlock) {
  out.begin_object();
  out.field("snapshot_path", unlock.snapshot_path);
  out.field("was_quarantined", unlock.was_quarantined);
  out.end_object();
}

}  // namespace wire
