/*
 * Opens zip archives through libzip, from memory or from a file descriptor, and turns a failed
 * open into an error carrying libzip's reason. An opened archive belongs to the ZipArchive, whose
 * destructor releases it.
 */
#include "backup/zip_archive.h"

#include <unistd.h>
#include <zip.h>

#include <string>

namespace backup {

lib::Result<ZipArchive> ZipArchive::open(std::span<const std::uint8_t> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive == nullptr) {
    // The archive takes over the source only when the open succeeds, so a failed open leaves it to
    // be freed here.
    if (source != nullptr) zip_source_free(source);
    // The text belongs to the error object, so it is copied before zip_error_fini.
    std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return lib::AppError::Other{"not a valid backup archive: " + why};
  }
  zip_error_fini(&error);
  return ZipArchive(archive);
}

lib::Result<ZipArchive> ZipArchive::open_file(int fd) {
  int code = 0;
  zip_t* archive = zip_fdopen(fd, ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (archive == nullptr) {
    ::close(fd);  // zip_fdopen keeps it only on success
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return lib::AppError::Other{"not a valid backup archive: " + why};
  }
  return ZipArchive(archive);
}

ZipArchive::~ZipArchive() {
  if (archive_ != nullptr) zip_discard(archive_);
}

}  // namespace backup
