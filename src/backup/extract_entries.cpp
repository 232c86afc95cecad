/*
 * Copies the allowed entries of an opened archive into the staging folder, one file per name. Each
 * entry passes its checks in order: the name, the file type, the size the archive declares, and
 * last the bytes that really come out, counted as they are written. The first failure ends the
 * whole extraction, and files already written stay behind for the caller to remove. A file counts
 * as done only after its flush and close have both succeeded.
 */
#include "backup/extract_entries.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <cerrno>
#include <memory>

#include "backup/backup_files.h"

namespace backup {
namespace {

// Every restored file is its owner's alone, as the live files are.
constexpr mode_t kStagedMode = 0600;

struct CloseEntry {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// A new file in the staging folder, flushed to disk once complete. (A failed
// import removes the whole folder.)
class StagedFile {
 public:
  StagedFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  lib::Result<void> write(const std::uint8_t* bytes, std::size_t size) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped, and a call
    // interrupted by a signal is repeated.
    while (size > 0) {
      const ssize_t n = ::write(fd_, bytes, size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return lib::AppError::last_os_error("write " + path_.string());
      bytes += n;
      size -= static_cast<std::size_t>(n);
    }
    return {};
  }

  lib::Result<void> complete() {
    const int rc = ::fsync(fd_);
    const int closed = ::close(fd_);
    // Cleared even when close fails: Linux has released the descriptor by then, and a second close
    // in the destructor could hit an unrelated file. No write may follow.
    fd_ = -1;
    if (rc != 0 || closed != 0) return lib::AppError::last_os_error("sync " + path_.string());
    return {};
  }

 private:
  std::filesystem::path path_;
  int fd_;
};

lib::AppError extract_error(std::string_view name, const std::string& why) {
  return lib::AppError::Other{"extract " + std::string(name) + ": " + why};
}

lib::Result<void> stream_entry(const ZipArchive& archive, zip_uint64_t index, const std::string& name,
                               StagedFile& out) {
  std::unique_ptr<zip_file_t, CloseEntry> entry(zip_fopen_index(archive.get(), index, 0));
  if (!entry) return extract_error(name, zip_strerror(archive.get()));
  const std::uint64_t limit = entry_size_limit(name);
  std::array<std::uint8_t, 65536> buffer;
  std::uint64_t total = 0;
  lib::Result<void> result;
  for (;;) {
    const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
    if (n < 0) {
      result = extract_error(name, zip_file_strerror(entry.get()));
      break;
    }
    // Reading on until 0 also lets libzip compare the entry's checksum, which it does at the end
    // of the data.
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    // Checked before the write, so no byte past the limit reaches the file. For data_version, with
    // a limit of 1024, a total of 1024 passes and 1025 fails.
    if (total > limit) {
      result = extract_error(name, "entry too large");
      break;
    }
    if (result = out.write(buffer.data(), static_cast<std::size_t>(n)); !result) break;
  }
  // The buffer may hold the boot key's text. The loop leaves by break instead of returning, so
  // errors pass through here too.
  sodium_memzero(buffer.data(), buffer.size());
  return result;
}

// An entry made on Unix carries its file type; a symbolic link's content
// is the path it points to, which is no data file.
bool is_regular_entry(const ZipArchive& archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive.get(), index, 0, &system, &attributes) != 0) return false;
  if (system != ZIP_OPSYS_UNIX) return true;
  // The upper 16 bits hold the Unix mode. Attributes of 0xA1FF0000 give mode 0120777, whose type
  // is 0120000, a symbolic link, so the entry is refused. Type 0 means that none was recorded, and
  // is accepted.
  const mode_t type = (attributes >> 16) & S_IFMT;
  return type == 0 || type == S_IFREG;
}

lib::Result<void> stage_entry(const ZipArchive& archive, zip_uint64_t index, const std::string& name,
                              const std::filesystem::path& staging) {
  if (!is_regular_entry(archive, index)) return extract_error(name, "not a regular file");
  zip_stat_t stat;
  zip_stat_init(&stat);
  // An early refusal that avoids creating the file. The declared size may be absent or wrong, so
  // stream_entry still counts the real bytes.
  if (zip_stat_index(archive.get(), index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0 &&
      stat.size > entry_size_limit(name)) {
    return extract_error(name, "entry too large");
  }
  const std::filesystem::path path = staging / name;
  // O_EXCL requires a new file, so a second entry with the same name fails here instead of
  // overwriting the first.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kStagedMode);
  if (fd < 0) return lib::AppError::last_os_error("create " + path.string());
  StagedFile out(path, fd);
  if (auto streamed = stream_entry(archive, index, name, out); !streamed) return streamed;
  return out.complete();
}

}  // namespace

lib::Result<std::set<std::string>> extract_entries(const ZipArchive& archive, const std::filesystem::path& staging) {
  std::set<std::string> staged;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
    if (raw == nullptr) return lib::AppError::Other{std::string("read archive entry: ") + zip_strerror(archive.get())};
    const std::string name = raw;
    // The allowed names contain no slash, so joining one to the staging path cannot lead out of
    // that folder.
    if (!is_allowed_name(name)) continue;
    staged.insert(name);
    if (auto done = stage_entry(archive, index, name, staging); !done) return done.error();
  }
  return staged;
}

}  // namespace backup
