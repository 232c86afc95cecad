#pragma once

#include <filesystem>

namespace backup {

// Puts the key of a staged boot-key.hex where the next key resolution
// finds it: into the keyring item of this data directory, else into
// vault.key (owner-only, replacing any earlier file). A file that cannot be
// read, or is not 32 bytes in hexadecimal (either case, white space around
// it allowed), restores nothing. Once the keyring holds the key, an earlier
// vault.key is removed: the resolution would prefer that file's key.
void restore_boot_key(const std::filesystem::path& staged_hex, const std::filesystem::path& data_dir);

}  // namespace backup
