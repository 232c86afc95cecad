// Feeds arbitrary bytes to the backup archive reader as an imported file
// reaches it: parsed as a manifest text, then opened as a zip archive whose
// allowed entries are extracted into a staging folder, emptied before each
// input and removed at exit.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "backup/extract_entries.h"
#include "backup/manifest.h"
#include "backup/zip_archive.h"

namespace {

class StagingFolder {
 public:
  StagingFolder() {
    std::string name = (std::filesystem::temp_directory_path() / "tolmo-archive-fuzz-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) __builtin_trap();
    path_ = name;
  }
  ~StagingFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& emptied() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    std::filesystem::create_directory(path_, ignored);
    return path_;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static StagingFolder staging;
  (void)backup::parse_manifest(std::string_view(reinterpret_cast<const char*>(data), size));
  auto archive = backup::ZipArchive::open(std::span<const std::uint8_t>(data, size));
  if (archive) (void)backup::extract_entries(archive.value(), staging.emptied());
  return 0;
}
