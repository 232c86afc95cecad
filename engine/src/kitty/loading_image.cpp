/*
 * Gathers the bytes of one transmitted image and turns them into raw pixels. init copies the
 * command's fields, then takes the payload as the data itself or, for the other media, as the name
 * of something to read. Later chunks go through addData; complete then decompresses, decodes PNG,
 * checks the size and hands the buffer over, in that order. Each stage replaces data and updates
 * the format or compression in image, so the next one knows what data now holds. limit is set in
 * init and applies to received, inflated and decoded bytes alike.
 */
#include "kitty/loading_image.h"

#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "kitty/errno_name.h"
#include "kitty/image_storage.h"
#include "sys/hooks.h"
#include "sys/log.h"

namespace tvt::kitty {

namespace {

constexpr std::string_view kScope = "kitty_gfx";

// Direct yields 0, which would fail the mask test in init, so init has to deal with that medium
// before it asks for permission.
uint8_t permissionFor(Medium medium) {
  switch (medium) {
    case Medium::File: return media::kFile;
    case Medium::TemporaryFile: return media::kTemporaryFile;
    case Medium::SharedMemory: return media::kSharedMemory;
    case Medium::Direct: break;
  }
  return 0;
}

// The last component must not be a symbolic link: resolving it would let
// the program aim the read (and a temporary file's deletion) elsewhere.
bool isSymbolicLink(const char* path) {
  // lstat examines the link itself, where stat would follow it. A failed lstat answers false; a
  // missing file is then reported by realpath in init.
  struct stat st {};
  return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

Expected<void, LoadError> appendFailure(ByteBuffer::AppendError error, size_t limit) {
  if (error == ByteBuffer::AppendError::OutOfMemory) return fail(LoadError::OutOfMemory);
  log::warn(kScope, "image data too large max_size=", limit);
  return fail(LoadError::InvalidData);
}

// Big-endian width and height from a PNG's IHDR chunk, read before any
// decoder touches the data.
struct PngHeader {
  uint32_t width;
  uint32_t height;
};

std::optional<PngHeader> readPngHeader(const ByteBuffer& data) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // 24 bytes cover the signature (0-7), chunk length (8-11), "IHDR" (12-15), width (16-19) and
  // height (20-23). The bytes 00 00 02 80 at 16 give a width of 640.
  if (data.len < 24 || std::memcmp(data.ptr, kSignature, 8) != 0 || std::memcmp(data.ptr + 12, "IHDR", 4) != 0) {
    return std::nullopt;
  }
  auto be32 = [&](size_t at) {
    return (uint32_t{data.ptr[at]} << 24) | (uint32_t{data.ptr[at + 1]} << 16) | (uint32_t{data.ptr[at + 2]} << 8) |
           uint32_t{data.ptr[at + 3]};
  };
  return PngHeader{be32(16), be32(20)};
}

// Runs on the PNG header before decoding and again on the final image. A side of 10000 passes,
// 10001 does not.
Expected<void, LoadError> checkDimensions(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return fail(LoadError::DimensionsRequired);
  if (width > kMaxImageSide || height > kMaxImageSide) return fail(LoadError::DimensionsTooLarge);
  return {};
}

}  // namespace

uint32_t bytesPerPixel(ImageFormat format) {
  switch (format) {
    case ImageFormat::Rgb: return 3;
    case ImageFormat::Rgba: return 4;
    case ImageFormat::GrayAlpha: return 2;
    case ImageFormat::Gray: return 1;
    // The depth of a PNG is unknown until it is decoded; complete asks for it only after decodePng
    // has switched the format to Rgba.
    case ImageFormat::Png: break;
  }
  return 0;
}

Expected<LoadingImage, LoadError> LoadingImage::init(const Allocator& allocator, const Command& command,
                                                     const LoadPolicy& policy) {
  const Transmission& t = command.transmission;
  LoadingImage loading;
  loading.image.id = t.image_id;
  loading.image.number = t.image_number;
  loading.image.width = t.width;
  loading.image.height = t.height;
  loading.image.format = t.format;
  loading.image.compression = t.compression;
  if (command.action == Action::TransmitAndDisplay) loading.display = command.display;
  loading.placement_id = t.placement_id;
  loading.quiet = command.quiet;
  loading.limit = policy.limit();

  if (t.medium == Medium::Direct) {
    auto ok = loading.addData(allocator, command.payload());
    if (!ok) return fail(ok.error());
    return loading;
  }
  // Without a decoder the file could never be used, so it is refused before anything is opened or
  // deleted. Direct PNG data fails later, in decodePng.
  if (t.format == ImageFormat::Png && sys::decodePng() == nullptr) return fail(LoadError::UnsupportedMedium);
  if ((policy.media & permissionFor(t.medium)) == 0) return fail(LoadError::UnsupportedMedium);

  std::string_view name = command.payload();
  // The C path calls stop at the first NUL, so a name containing one would refer to a different,
  // shorter path than the one given.
  if (name.find('\0') != std::string_view::npos) {
    log::warn(kScope, "failed to get absolute path: BadPathName");
    return fail(LoadError::InvalidData);
  }
  Expected<void, LoadError> read;
  if (t.medium == Medium::SharedMemory) {
    read = loading.readSharedMemory(allocator, t, name);
  } else {
    char given[kPathCapacity];
    char resolved[PATH_MAX];
    if (name.size() >= sizeof(given)) {
      log::warn(kScope, "failed to get absolute path: ", "error.", "NameTooLong");
      return fail(LoadError::InvalidData);
    }
    std::memcpy(given, name.data(), name.size());
    given[name.size()] = 0;
    // Must come before realpath, whose result no longer shows that the last component was a link.
    if (isSymbolicLink(given)) {
      log::warn(kScope, "file is not a regular file kind=", ".", "sym_link");
      return fail(LoadError::InvalidData);
    }
    // The readers compare path prefixes, so they need the resolved form: "/tmp/../proc/x" becomes
    // "/proc/x" and is then recognised as forbidden.
    if (!realpath(given, resolved)) {
      log::warn(kScope, "failed to get absolute path: ", "error.", errnoName(errno));
      return fail(LoadError::InvalidData);
    }
    read = t.medium == Medium::File ? loading.readFile(allocator, t, resolved)
                                    : loading.readTemporaryFile(allocator, t, resolved);
  }
  // A reader can fail after part of the data has arrived; that part is released here because the
  // caller receives only the error.
  if (!read) {
    loading.freeData(allocator);
    return fail(read.error());
  }
  return loading;
}

Expected<void, LoadError> LoadingImage::addData(const Allocator& allocator, std::string_view bytes) {
  ByteBuffer::AppendError error{};
  if (!data.append(allocator, bytes, limit, &error)) return appendFailure(error, limit);
  return {};
}

Expected<void, LoadError> LoadingImage::decompress(const Allocator& allocator) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    log::warn(kScope, "failed to read decompressed data: ", "error.", "OutOfMemory");
    return fail(LoadError::DecompressionFailed);
  }
  stream.next_in = data.ptr;
  stream.avail_in = static_cast<uInt>(data.len);  // data never exceeds the 400 MiB limit
  // Output collects in a separate buffer, since data is still being read as input and must stay
  // intact for freeData if inflation fails.
  ByteBuffer out;
  uint8_t chunk[65536];
  std::string_view failure;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    stream.next_out = chunk;
    stream.avail_out = sizeof(chunk);
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) {
      // Z_BUF_ERROR means inflate could make no progress. Each round offers an empty chunk, so the
      // cause is input that ended before the stream did.
      failure = status == Z_BUF_ERROR ? "EndOfStream" : status == Z_MEM_ERROR ? "OutOfMemory" : "Corrupt";
      break;
    }
    size_t produced = sizeof(chunk) - stream.avail_out;
    ByteBuffer::AppendError error{};
    // Checking the limit per chunk stops a small payload that expands enormously after at most 64
    // KiB too much, not after the whole expansion.
    if (!out.append(allocator, {reinterpret_cast<char*>(chunk), produced}, limit, &error)) {
      failure = error == ByteBuffer::AppendError::TooLarge ? "StreamTooLong" : "OutOfMemory";
      break;
    }
  }
  inflateEnd(&stream);
  if (!failure.empty()) {
    out.release(allocator);
    log::warn(kScope, "failed to read decompressed data: ", "error.", failure);
    return fail(LoadError::DecompressionFailed);
  }
  data.release(allocator);
  data = out;
  // Records that data is now plain, so it is not inflated a second time.
  image.compression = Compression::None;
  return {};
}

Expected<void, LoadError> LoadingImage::decodePng(const Allocator& allocator) {
  TvtDecodePngFn decode = sys::decodePng();
  if (!decode) return fail(LoadError::UnsupportedFormat);
  auto header = readPngHeader(data);
  if (!header) return fail(LoadError::InvalidData);
  auto dims = checkDimensions(header->width, header->height);
  if (!dims) return dims;
  // Four bytes per decoded pixel, computed in 64 bits before the decoder can allocate. 10000 x
  // 10000 needs 400,000,000 bytes: within the default 419,430,400, but too much under a limit of
  // 320,000,000.
  if (uint64_t{header->width} * header->height * 4 > limit) {
    log::warn(kScope, "png image too large size=", uint64_t{header->width} * header->height * 4,
              " max_size=", limit);
    return fail(LoadError::InvalidData);
  }
  TvtDecodedImage decoded{};
  if (!decode(sys::userdata(), &allocator.record(), data.ptr, data.len, &decoded)) {
    return fail(LoadError::InvalidData);
  }
  ByteBuffer pixels{decoded.data, static_cast<size_t>(decoded.data_len), static_cast<size_t>(decoded.data_len)};
  // The header check covered only the declared size; this one covers what the decoder really
  // returned.
  if (decoded.data_len > limit) {
    log::warn(kScope, "png image too large size=", decoded.data_len, " max_size=", limit);
    pixels.release(allocator);
    return fail(LoadError::InvalidData);
  }
  data.release(allocator);
  data = pixels;
  image.width = decoded.width;
  image.height = decoded.height;
  image.format = ImageFormat::Rgba;
  return {};
}

Expected<Image, LoadError> LoadingImage::complete(const Allocator& allocator, const Clock& clock) {
  // Decompression goes first because a PNG may itself arrive deflated, and its header is readable
  // only afterwards.
  if (image.compression == Compression::ZlibDeflate) {
    auto ok = decompress(allocator);
    if (!ok) return fail(ok.error());
  }
  if (image.format == ImageFormat::Png) {
    auto ok = decodePng(allocator);
    if (!ok) return fail(ok.error());
  }
  auto dims = checkDimensions(image.width, image.height);
  if (!dims) return fail(dims.error());
  uint32_t bpp = bytesPerPixel(image.format);
  uint64_t expected = uint64_t{image.width} * image.height * bpp;
  // The length must match exactly: a 2 x 2 Rgb image needs 12 bytes, and 11 or 13 are both
  // refused.
  if (data.len != expected) {
    log::warn(kScope, "unexpected length image id=", image.id, " width=", image.width, " height=", image.height,
              " bpp=", bpp, " expected_len=", expected, " actual_len=", data.len);
    return fail(LoadError::InvalidData);
  }
  if (!data.shrinkToFit(allocator)) return fail(LoadError::OutOfMemory);
  image.transmit_time = clock.read();
  Image done = image;
  done.data = data.ptr;
  done.data_len = data.len;
  // The returned image now owns the pixels. Emptying data keeps a later freeData from releasing
  // them a second time.
  data = ByteBuffer{};
  return done;
}

void LoadingImage::freeData(const Allocator& allocator) {
  data.release(allocator);
  image.data = nullptr;
  image.data_len = 0;
}

}  // namespace tvt::kitty
