// Runs one backup export of a data folder, as the export_backup command
// does, for run.py to time. No keyring is asked: the boot key comes from
// the folder's vault.key.
//   bench_backup DATA_DIR OUT [PASSPHRASE]
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "backup/export_backup.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: bench_backup DATA_DIR OUT [PASSPHRASE]\n");
    return 2;
  }
  ::setenv("TOLMO_DATA_DIR", argv[1], 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", (std::string("unix:path=") + argv[1] + "/no-bus").c_str(), 1);
  const std::optional<std::string> passphrase = argc == 4 ? std::optional<std::string>(argv[3]) : std::nullopt;
  auto exported = backup::export_backup(argv[2], passphrase, "bench");
  if (!exported) {
    std::fprintf(stderr, "%s\n", lib::to_string(exported.error()).c_str());
    return 1;
  }
  return 0;
}
