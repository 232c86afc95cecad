// The file and temporary-file media of a transmission.
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kitty/errno_name.h"
#include "kitty/loading_image.h"
#include "kitty/media_path.h"
#include "sys/log.h"

namespace tvt::kitty {

namespace {

constexpr std::string_view kScope = "kitty_gfx";

// Used for log text only; the decision to refuse a file is made in readOpenedFile.
std::string_view kindName(mode_t mode) {
  if (S_ISBLK(mode)) return "block_device";
  if (S_ISCHR(mode)) return "character_device";
  if (S_ISDIR(mode)) return "directory";
  if (S_ISFIFO(mode)) return "named_pipe";
  if (S_ISLNK(mode)) return "sym_link";
  if (S_ISREG(mode)) return "file";
  if (S_ISSOCK(mode)) return "unix_domain_socket";
  return "unknown";
}

// Reads fd to its end or to limit bytes. Returns false with errno set on a
// read failure; sets limit_reached when more data followed the limit.
bool readAll(int fd, const Allocator& allocator, ByteBuffer& buffer, size_t limit, bool& limit_reached,
             bool& out_of_memory) {
  char chunk[4096];
  limit_reached = false;
  out_of_memory = false;
  while (buffer.len < limit) {
    // Never asks for more than the room left: with a limit of 10000 the full reads are 4096, 4096
    // and 1808 bytes.
    size_t want = limit - buffer.len < sizeof(chunk) ? limit - buffer.len : sizeof(chunk);
    ssize_t got = read(fd, chunk, want);
    if (got < 0) {
      // A signal interrupted the read before any data arrived, so it is simply repeated.
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    ByteBuffer::AppendError error{};
    // Reads are capped to the remaining room, so the size limit cannot be the reason for a failed
    // append; it is reported as lack of memory.
    if (!buffer.append(allocator, {chunk, static_cast<size_t>(got)}, limit, &error)) {
      out_of_memory = true;
      return true;
    }
  }
  // The buffer is full. One more byte tells a file that ends exactly at the limit from a longer
  // one; an error here counts as no more data.
  char probe;
  ssize_t more;
  do {
    more = read(fd, &probe, 1);
  } while (more < 0 && errno == EINTR);
  limit_reached = more > 0;
  return true;
}

// Opening never blocks (a FIFO would hang the terminal) and never follows a
// link planted after the path was resolved.
int openForReading(const char* path) { return open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC); }

}  // namespace

Expected<void, LoadError> LoadingImage::readOpenedFile(const Allocator& allocator, const Transmission& t, int fd) {
  struct stat st {};
  // Examines the open descriptor, not the path, so the check applies to the very file that will be
  // read.
  if (fstat(fd, &st) != 0) {
    log::warn(kScope, "failed to stat file: ", errnoName(errno));
    return fail(LoadError::InvalidData);
  }
  // The non-blocking open lets a FIFO or device get this far; it is turned away here before any
  // read.
  if (!S_ISREG(st.st_mode)) {
    log::warn(kScope, "file is not a regular file kind=", ".", kindName(st.st_mode));
    return fail(LoadError::InvalidData);
  }
  // Seeking past the end succeeds and the read then yields no bytes; complete later refuses the
  // empty data.
  if (t.offset != 0 && lseek(fd, static_cast<off_t>(t.offset), SEEK_SET) < 0) {
    log::warn(kScope, "failed to seek to offset ", t.offset, ": ", errnoName(errno));
    return fail(LoadError::InvalidData);
  }
  // With a size of 100, 100 bytes are read and the rest of the file is ignored. A size of 0, or
  // one above limit, falls back to limit, and then any further data is an error.
  bool bounded = t.size != 0 && t.size <= limit;
  size_t read_limit = bounded ? t.size : limit;
  bool limit_reached = false;
  bool out_of_memory = false;
  if (!readAll(fd, allocator, data, read_limit, limit_reached, out_of_memory)) {
    log::warn(kScope, "failed to read temporary file: ", errnoName(errno));
    return fail(LoadError::InvalidData);
  }
  if (out_of_memory) return fail(LoadError::OutOfMemory);
  if (!bounded && limit_reached) {
    log::warn(kScope, "image data too large max_size=", limit);
    return fail(LoadError::InvalidData);
  }
  return {};
}

// Expects the path resolved by init, as the prefix test would miss a forbidden tree reached
// through ".." or a linked directory. The descriptor is closed whether or not the read succeeds.
Expected<void, LoadError> LoadingImage::readFile(const Allocator& allocator, const Transmission& t,
                                                 const char* path) {
  std::string_view view(path);
  if (isForbiddenPath(view)) return fail(LoadError::InvalidData);
  if (view.size() >= kPathCapacity) {
    log::warn(kScope, "failed to open temporary file: ", "error.", "NameTooLong");
    return fail(LoadError::InvalidData);
  }
  int fd = openForReading(path);
  if (fd < 0) {
    log::warn(kScope, "failed to open temporary file: ", "error.", errnoName(errno));
    return fail(LoadError::InvalidData);
  }
  auto read = readOpenedFile(allocator, t, fd);
  close(fd);
  return read;
}

Expected<void, LoadError> LoadingImage::readTemporaryFile(const Allocator& allocator, const Transmission& t,
                                                          const char* path) {
  std::string_view view(path);
  if (isForbiddenPath(view)) return fail(LoadError::InvalidData);
  // Location and marker are both checked before opening, because a regular file that gets past
  // this point is deleted even if reading it fails.
  if (!isInTemporaryDirectory(view)) return fail(LoadError::TemporaryFileNotInTempDir);
  if (!hasTemporaryFileMarker(view)) return fail(LoadError::TemporaryFileNotNamedCorrectly);
  if (view.size() >= kPathCapacity) {
    log::warn(kScope, "failed to open temporary file: ", "error.", "NameTooLong");
    return fail(LoadError::InvalidData);
  }
  int fd = openForReading(path);
  if (fd < 0) {
    log::warn(kScope, "failed to open temporary file: ", "error.", errnoName(errno));
    return fail(LoadError::InvalidData);
  }
  // Only a regular file is removed: a FIFO, device or socket that happens to
  // carry the marker stays where it is.
  struct stat st {};
  // Noted while the descriptor is open, since it is closed before the removal below.
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  auto read = readOpenedFile(allocator, t, fd);
  close(fd);
  // A failed removal is only logged; the result of the read stands.
  if (regular && unlink(path) != 0) log::warn(kScope, "failed to delete temporary file: ", errnoName(errno));
  return read;
}

}  // namespace tvt::kitty
