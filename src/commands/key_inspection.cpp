/*
 * Classifies a private key by one import attempt and the problem it reports.
 */
#include "commands/key_inspection.h"

#include "ssh/keys/private_key_import.h"

namespace commands {

wire::KeyInspection inspect_ssh_key(const std::string& private_key) {
  const ssh::keys::ImportedKey imported = ssh::keys::import_private_key(private_key, nullptr);
  if (!imported.problem) return {true, false, std::nullopt};
  // A key that only lacks its passphrase is reported without a description.
  if (imported.problem->kind == ssh::keys::KeyProblem::Kind::NeedsPassphrase) return {true, true, std::nullopt};
  return {false, false, imported.problem->description};
}

}  // namespace commands
