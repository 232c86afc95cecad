// The shared-memory medium of a transmission.
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kitty/loading_image.h"
#include "sys/log.h"

namespace tvt::kitty {

namespace {

constexpr std::string_view kScope = "kitty_gfx";

// Gives the symbolic name without its leading E, so EACCES is logged as "ACCES".
std::string_view symbolicErrno(int error) {
  const char* name = strerrorname_np(error);
  if (!name) return "UNKNOWN";
  std::string_view view(name);
  return view.starts_with('E') ? view.substr(1) : view;
}

std::string_view fstatErrorName(int error) {
  if (error == EACCES) return "AccessDenied";
  if (error == ENOMEM) return "SystemResources";
  return "Unexpected";
}

// Closes and removes the object whatever the read's outcome.
struct OpenObject {
  // Only a pointer: the name's buffer must outlive this object, or the destructor would unlink
  // through a dangling one.
  const char* name;
  int fd;
  ~OpenObject() {
    shm_unlink(name);
    close(fd);
  }
};

}  // namespace

Expected<void, LoadError> LoadingImage::readSharedMemory(const Allocator& allocator, const Transmission& t,
                                                         std::string_view name) {
  char name_z[kPathCapacity];
  if (name.size() >= sizeof(name_z)) return fail(LoadError::InvalidData);
  std::memcpy(name_z, name.data(), name.size());
  name_z[name.size()] = 0;

  int fd = shm_open(name_z, O_RDONLY, 0);
  if (fd < 0) {
    log::warn(kScope, "unable to open shared memory ", name, ": ", ".", symbolicErrno(errno));
    return fail(LoadError::InvalidData);
  }
  // From here on every return removes the object, including refusals for a wrong size or range.
  // name_z is declared earlier and so is still alive when that happens.
  OpenObject object{name_z, fd};
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    log::warn(kScope, "unable to fstat shared memory ", name, ": ", fstatErrorName(errno));
    return fail(LoadError::InvalidData);
  }
  if (st.st_size <= 0) return fail(LoadError::InvalidData);
  auto object_size = static_cast<uint64_t>(st.st_size);

  // 64-bit throughout: width x height x depth and offset + size of the
  // request must not wrap into a range that looks small.
  uint64_t expected = t.format == ImageFormat::Png
                          ? object_size
                          : uint64_t{t.width} * t.height * bytesPerPixel(t.format);
  // A larger object is accepted: 10 x 10 Rgba needs 400 bytes, and an object of 4096 is fine, with
  // only the first 400 considered.
  if (object_size < expected) {
    log::warn(kScope, "shared memory size too small expected=", expected, " actual=", object_size);
    return fail(LoadError::InvalidData);
  }
  uint64_t start = t.offset;
  // With 400 expected, offset 100 and size 200 give the range 100 to 300. Size 0, or one reaching
  // beyond 400, ends at 400; offset 500 is refused below.
  uint64_t end = t.size != 0 && start + t.size < expected ? start + t.size : expected;
  if (start > end) return fail(LoadError::InvalidData);

  // Maps from the beginning because mmap takes only page-aligned offsets; start is added to the
  // pointer instead.
  void* map = mmap(nullptr, static_cast<size_t>(object_size), PROT_READ, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    log::warn(kScope, "unable to mmap shared memory ", name, ": ", symbolicErrno(errno));
    return fail(LoadError::InvalidData);
  }
  auto read = addData(allocator, {static_cast<const char*>(map) + start, static_cast<size_t>(end - start)});
  // addData has finished with the mapping by now, so it is released whether the append worked or
  // not.
  munmap(map, static_cast<size_t>(object_size));
  return read;
}

}  // namespace tvt::kitty
