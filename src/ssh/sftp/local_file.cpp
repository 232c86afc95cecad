/*
 * Gives the copy loop its local ends: a source that reads a regular file in pieces and a sink that
 * writes through a temporary file. Both are made by factories that return an error instead of a
 * half-built object. The sink's target changes only at finish, so a copy that stops earlier never
 * commits.
 */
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
  auto file = lib::open_regular_file(path, lib::Links::Refuse);
  if (!file) {
    const auto* io = file.error().get_if<lib::AppError::Io>();
    if (!io) return file.error();
    // These two codes are reported as a wrong kind of file; other I/O failures keep their code and
    // gain the path.
    if (io->code == std::errc::too_many_symbolic_link_levels || io->code == std::errc::invalid_argument) {
      return not_a_regular_file(path);
    }
    return lib::AppError::Io{io->code, "open " + path.string()};
  }
  return std::unique_ptr<LocalFileSource>(new LocalFileSource(std::move(file).value(), path));
}

lib::Result<std::optional<std::string>> LocalFileSource::next() {
  std::string piece(sftp::TRANSFER_CHUNK_BYTES, '\0');
  std::size_t filled = 0;
  // A read may return less than asked, so reading goes on until the piece is full or the file
  // ends. A file of two and a half chunks gives two full pieces, a half one, then none.
  while (filled < piece.size()) {
    auto n = lib::read_some(file_, piece.data() + filled, piece.size() - filled, path_);
    if (!n) return n.error();
    if (n.value() == 0) break;
    filled += n.value();
  }
  // An empty file gets here on the first call, so it yields no piece at all.
  if (filled == 0) return std::optional<std::string>();
  piece.resize(filled);
  return std::optional<std::string>(std::move(piece));
}

lib::Result<std::unique_ptr<LocalFileSink>> LocalFileSink::create(const std::filesystem::path& target,
                                                                  std::optional<std::uint32_t> permissions) {
  // Only the nine permission bits are kept, and the owner can always read and write: 0444 becomes
  // 0644, and 04755 becomes 0755 without its set-user-ID bit.
  const mode_t mode = permissions ? static_cast<mode_t>((*permissions & 0777) | 0600) : 0600;
  auto file = lib::TempFile::create_beside(target, mode);
  if (!file) return file.error();
  return std::unique_ptr<LocalFileSink>(new LocalFileSink(std::move(file).value()));
}

lib::Result<void> LocalFileSink::write(std::string piece) { return file_.write_all(piece.data(), piece.size()); }

lib::Result<void> LocalFileSink::finish() { return file_.commit(); }

}  // namespace ssh
