#include "ssh/sftp/local_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/debug_quote.h"
#include "sftp/progress_meter.h"

namespace ssh {

namespace {

lib::AppError not_a_regular_file(const std::filesystem::path& path) {
  return lib::AppError::Other{"upload " + lib::debug_quote(path.string()) + ": not a regular file"};
}

}  // namespace

lib::Result<std::unique_ptr<LocalFileSource>> LocalFileSource::open(const std::filesystem::path& path) {
  // A link could lead to /dev/zero and a FIFO would block the transfer
  // thread: neither is followed or waited for, only regular files are read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0 && errno == ELOOP) return not_a_regular_file(path);
  if (fd < 0) return lib::AppError::last_os_error("open " + path.string());
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    auto error = lib::AppError::last_os_error("stat " + path.string());
    ::close(fd);
    return error;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return not_a_regular_file(path);
  }
  return std::unique_ptr<LocalFileSource>(
      new LocalFileSource(fd, path, st.st_mode & 0777, static_cast<std::uint64_t>(st.st_size)));
}

LocalFileSource::~LocalFileSource() { ::close(fd_); }

lib::Result<std::optional<std::string>> LocalFileSource::next() {
  std::string piece(sftp::TRANSFER_CHUNK_BYTES, '\0');
  std::size_t filled = 0;
  while (filled < piece.size()) {
    const ssize_t n = ::read(fd_, piece.data() + filled, piece.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return lib::AppError::last_os_error("read " + path_.string());
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled == 0) return std::optional<std::string>();
  piece.resize(filled);
  return std::optional<std::string>(std::move(piece));
}

lib::Result<std::unique_ptr<LocalFileSink>> LocalFileSink::create(const std::filesystem::path& target,
                                                                  std::optional<std::uint32_t> permissions) {
  const mode_t mode = permissions ? static_cast<mode_t>((*permissions & 0777) | 0600) : 0600;
  auto file = lib::TempFile::create_beside(target, mode);
  if (!file) return file.error();
  return std::unique_ptr<LocalFileSink>(new LocalFileSink(std::move(file).value()));
}

lib::Result<void> LocalFileSink::write(std::string piece) { return file_.write_all(piece.data(), piece.size()); }

lib::Result<void> LocalFileSink::finish() { return file_.commit(); }

}  // namespace ssh
