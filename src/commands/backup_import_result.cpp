/*
 * Writes an import's result as a JSON object of three flags, the form the import command's reply
 * takes.
 */
#include "commands/backup_import_result.h"

namespace backup {

void write_json(lib::JsonWriter& out, const BackupImportResult& result) {
  out.begin_object();
  out.field("encrypted", result.encrypted);
  out.field("has_secrets", result.has_secrets);
  out.field("vault_without_key", result.vault_without_key);
  out.end_object();
}

}  // namespace backup
