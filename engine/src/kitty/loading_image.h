// An image being received: started from a transmission (its payload, or a
// file, temporary file or shared memory object it names), grown by later
// chunks, and completed into a stored image once all data is in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "kitty/byte_buffer.h"
#include "kitty/clock.h"
#include "kitty/command.h"
#include "kitty/image.h"
#include "kitty/response.h"
#include "page/expected.h"
#include "sys/allocator.h"

namespace tvt::kitty {

// Most data one image may gather: received, read, decompressed or decoded.
inline constexpr size_t kMaxImageBytes = 419'430'400;
inline constexpr uint32_t kMaxImageSide = 10'000;
inline constexpr size_t kPathCapacity = 4096;

// What the host allows a transmission to pull in.
struct LoadPolicy {
  uint8_t media = 0;  // the media:: bits; all off unless the host turns them on
  // Bytes the storage grants one image, so a load that never completes
  // cannot pin more than the storage budget.
  uint64_t max_bytes = kMaxImageBytes;

  size_t limit() const { return max_bytes < kMaxImageBytes ? static_cast<size_t>(max_bytes) : kMaxImageBytes; }
};

uint32_t bytesPerPixel(ImageFormat format);

struct LoadingImage {
  Image image;
  ByteBuffer data;
  std::optional<Display> display;
  uint32_t placement_id = 0;  // the first command's, for the answer
  uint8_t quiet = 0;
  size_t limit = kMaxImageBytes;

  static Expected<LoadingImage, LoadError> init(const Allocator& allocator, const Command& command,
                                                const LoadPolicy& policy);
  Expected<void, LoadError> addData(const Allocator& allocator, std::string_view bytes);
  // Decompresses, decodes and checks the data; the image then owns it. On
  // failure the data stays here for freeData.
  Expected<Image, LoadError> complete(const Allocator& allocator, const Clock& clock);
  void freeData(const Allocator& allocator);

  // Medium readers; each fills data or fails with InvalidData.
  Expected<void, LoadError> readFile(const Allocator& allocator, const Transmission& t, const char* path);
  Expected<void, LoadError> readTemporaryFile(const Allocator& allocator, const Transmission& t,
                                              const char* path);
  Expected<void, LoadError> readSharedMemory(const Allocator& allocator, const Transmission& t,
                                             std::string_view name);

 private:
  Expected<void, LoadError> readOpenedFile(const Allocator& allocator, const Transmission& t, int fd);
  Expected<void, LoadError> decompress(const Allocator& allocator);
  Expected<void, LoadError> decodePng(const Allocator& allocator);
};

}  // namespace tvt::kitty
