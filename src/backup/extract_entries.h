#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "backup/zip_archive.h"
#include "lib/result.h"

namespace backup {

// Writes every entry whose name is exactly one of the allowed names into
// `staging` under that name, each flushed to disk, and returns the names
// written; other entries are skipped. Each entry is streamed to its file
// and its real size counted as it comes, so an entry that expands past its
// limit (entry_size_limit) fails with "extract {}: entry too large" however
// small the archive is. An entry that is not a regular file (a symbolic
// link) fails with "extract {}: not a regular file". Every file is written
// owner-only (0600).
lib::Result<std::set<std::string>> extract_entries(const ZipArchive& archive, const std::filesystem::path& staging);

}  // namespace backup
