#pragma once

#include "backup/import_backup.h"
#include "lib/json_writer.h"

namespace backup {

// {"encrypted":…,"has_secrets":…,"vault_without_key":…}
void write_json(lib::JsonWriter& out, const BackupImportResult& result);

}  // namespace backup
