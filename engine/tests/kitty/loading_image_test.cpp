/*
 * Checks how an image transmission becomes a finished image or an error message. Pixels arrive
 * directly, in chunks, zlib-compressed or as PNG, or the payload names a file, temporary file or
 * shared memory object. A typical case builds a Command with transmission(), passes it to Loader,
 * which calls init() and then complete(), and compares the message, sometimes also the bytes, the
 * log or whether the source still exists. The PNG decoder and TMPDIR are process-wide, so tests
 * that change them reset them afterwards.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kitty/image_storage.h"
#include "kitty/loading_image.h"
#include "kitty/media_path.h"
#include "support/log_capture.h"
#include "tvt/sys.h"

namespace {

using tvt::kitty::Action;
using tvt::kitty::Command;
using tvt::kitty::Compression;
using tvt::kitty::ImageFormat;
using tvt::kitty::LoadingImage;
using tvt::kitty::LoadPolicy;
using tvt::kitty::Medium;
using tvt::kitty::messageFor;
namespace media = tvt::kitty::media;

constexpr uint8_t kAllMedia = media::kFile | media::kTemporaryFile | media::kSharedMemory;

// A constant reading lets a test compare transmit_time exactly. The context is ignored, which is
// why kClock can carry a null one.
tvt::kitty::TransmitTime fixedTime(void*) { return {42, 7}; }
const tvt::kitty::Clock kClock{&fixedTime, nullptr};

// The answer a transmission gets: "OK" or the failure's message.
struct Outcome {
  std::string message;
  tvt::kitty::Image image;
};

// Runs a load from command to answer and owns the pixel bytes of the latest image.
// Outcome.image.data therefore stays valid only until the next successful load or the end of the
// Loader; a failed load leaves the previous image in place.
class Loader {
 public:
  ~Loader() { allocator_.free(image_data_, image_len_, 0); }

  Outcome transmit(const Command& command, LoadPolicy policy = {kAllMedia}) {
    auto loading = LoadingImage::init(allocator_, command, policy);
    if (!loading) return {std::string(messageFor(loading.error())), {}};
    return complete(loading.value());
  }

  Outcome complete(LoadingImage& loading) {
    auto image = loading.complete(allocator_, kClock);
    if (!image) {
      // After a failure the buffered bytes still belong to the LoadingImage and are released here.
      // After a success they belong to the image, so loading must not free them.
      loading.freeData(allocator_);
      return {std::string(messageFor(image.error())), {}};
    }
    // The previous image is freed before its pointer is overwritten, or its bytes would leak. On
    // the first load this passes a null pointer with length 0.
    allocator_.free(image_data_, image_len_, 0);
    image_data_ = image->data;
    image_len_ = image->data_len;
    return {"OK", *image};
  }

  const tvt::Allocator& allocator() const { return allocator_; }

 private:
  tvt::Allocator allocator_;
  uint8_t* image_data_ = nullptr;
  size_t image_len_ = 0;
};

// The command points into payload without copying it, so the string must outlive the load and not
// be resized; the non-const reference also keeps temporaries out. For file and shared memory media
// the payload holds the path or name instead of pixels.
Command transmission(std::string& payload, uint32_t width, uint32_t height, ImageFormat format = ImageFormat::Rgb,
                     Medium medium = Medium::Direct) {
  Command c;
  c.action = Action::Transmit;
  c.transmission.width = width;
  c.transmission.height = height;
  c.transmission.format = format;
  c.transmission.medium = medium;
  c.transmission.image_id = 1;
  c.data = reinterpret_cast<uint8_t*>(payload.data());
  c.data_len = payload.size();
  return c;
}

std::string zlibCompress(const std::string& raw) {
  // compressBound() gives the worst-case size. compress() then stores the real length in len, and
  // the resize drops the unused tail.
  uLongf len = compressBound(raw.size());
  std::string out(len, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  out.resize(len);
  return out;
}

bool exists(const std::string& path) {
  struct stat st {};
  // lstat() does not follow links, so a symlink counts as existing whatever became of its target.
  return lstat(path.c_str(), &st) == 0;
}

// A fresh directory under /tmp, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    char templ[] = "/tmp/tolmo-kitty-XXXXXX";
    path_ = mkdtemp(templ);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string file(const std::string& name, const std::string& contents) const {
    std::string p = path_ + "/" + name;
    std::ofstream(p, std::ios::binary) << contents;
    return p;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A 2x2 image needs 2*2*3 = 12 bytes as RGB and 2*2*4 = 16 as RGBA; one byte more or less fails. A
// side may be 10000 but not 10001, and the size error is reported even with no data, ahead of any
// length error. The PNG case relies on no decoder being installed.
TEST(LoadingImage, DirectLengthAndDimensions) {
  struct Case {
    size_t bytes;
    uint32_t width;
    uint32_t height;
    ImageFormat format;
    const char* message;
  } cases[] = {
      {12, 2, 2, ImageFormat::Rgb, "OK"},
      {11, 2, 2, ImageFormat::Rgb, "EINVAL: invalid data"},
      {13, 2, 2, ImageFormat::Rgb, "EINVAL: invalid data"},
      {16, 2, 2, ImageFormat::Rgba, "OK"},
      {30000, 10000, 1, ImageFormat::Rgb, "OK"},
      {30000, 1, 10000, ImageFormat::Rgb, "OK"},
      {0, 10001, 1, ImageFormat::Rgb, "EINVAL: dimensions too large"},
      {0, 1, 10001, ImageFormat::Rgb, "EINVAL: dimensions too large"},
      {12, 0, 2, ImageFormat::Rgb, "EINVAL: dimensions required"},
      {12, 2, 0, ImageFormat::Rgb, "EINVAL: dimensions required"},
      {12, 2, 2, ImageFormat::Png, "EINVAL: unsupported format"},
  };
  for (const auto& c : cases) {
    Loader loader;
    std::string payload(c.bytes, 'x');
    Outcome out = loader.transmit(transmission(payload, c.width, c.height, c.format));
    EXPECT_EQ(out.message, c.message) << c.bytes << " bytes " << c.width << "x" << c.height;
  }
}

TEST(LoadingImage, LengthMismatchLogsTheNumbers) {
  tvt::testing::LogCapture log;
  Loader loader;
  std::string payload(11, 'x');
  EXPECT_EQ(loader.transmit(transmission(payload, 2, 2)).message, "EINVAL: invalid data");
  EXPECT_EQ(log.joined(),
            "unexpected length image id=1 width=2 height=2 bpp=3 expected_len=12 actual_len=11");
}

TEST(LoadingImage, CompleteImageCarriesDataAndTime) {
  Loader loader;
  std::string payload = "abcdefghijkl";
  Outcome out = loader.transmit(transmission(payload, 2, 2));
  ASSERT_EQ(out.message, "OK");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.image.data), out.image.data_len), payload);
  EXPECT_EQ(out.image.transmit_time, (tvt::kitty::TransmitTime{42, 7}));
  EXPECT_EQ(out.image.id, 1u);
}

// The default policy is enough because direct data needs no medium bit. The pieces add up to 4 + 4
// + 0 + 4 = 12 bytes, so the empty chunk must succeed and change nothing.
TEST(LoadingImage, ChunkedTransmission) {
  Loader loader;
  std::string first = "abcd";
  auto loading = LoadingImage::init(loader.allocator(), transmission(first, 2, 2), {});
  ASSERT_TRUE(loading);
  ASSERT_TRUE(loading.value().addData(loader.allocator(), "efgh"));
  ASSERT_TRUE(loading.value().addData(loader.allocator(), ""));
  ASSERT_TRUE(loading.value().addData(loader.allocator(), "ijkl"));
  Outcome out = loader.complete(loading.value());
  ASSERT_EQ(out.message, "OK");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.image.data), out.image.data_len), "abcdefghijkl");
}

TEST(LoadingImage, ChunkPastTheLimitKeepsTheLoadOpen) {
  tvt::testing::LogCapture log;
  Loader loader;
  std::string first = "abcdefgh";
  // No media allowed, at most 12 bytes. The first 8 plus 5 would make 13, so the chunk is refused
  // as a whole; the 8 already held stay, and 4 more reach exactly 12, which still fits.
  LoadPolicy policy{0, 12};
  auto loading = LoadingImage::init(loader.allocator(), transmission(first, 2, 2), policy);
  ASSERT_TRUE(loading);
  auto over = loading.value().addData(loader.allocator(), "ijklm");
  ASSERT_FALSE(over);
  EXPECT_EQ(messageFor(over.error()), "EINVAL: invalid data");
  EXPECT_EQ(log.joined(), "image data too large max_size=12");
  ASSERT_TRUE(loading.value().addData(loader.allocator(), "ijkl"));
  EXPECT_EQ(loader.complete(loading.value()).message, "OK");
}

// The limit applies to the inflated size: 100 equal bytes compress to fewer than 50 but inflate
// past the limit of 50. A stream cut to 6 bytes has lost its end and must fail rather than give
// partial pixels.
TEST(LoadingImage, Zlib) {
  std::string pixels(2 * 2 * 3, 'p');
  struct Case {
    std::string payload;
    LoadPolicy policy;
    const char* message;
  } cases[] = {
      {zlibCompress(pixels), {}, "OK"},
      {zlibCompress(pixels).substr(0, 6), {}, "EINVAL: decompression failed"},
      {"not zlib at all", {}, "EINVAL: decompression failed"},
      {zlibCompress(std::string(100, 'p')), {0, 50}, "EINVAL: decompression failed"},
  };
  for (auto& c : cases) {
    Loader loader;
    Command command = transmission(c.payload, 2, 2);
    command.transmission.compression = Compression::ZlibDeflate;
    Outcome out = loader.transmit(command, c.policy);
    EXPECT_EQ(out.message, c.message);
    if (out.message == "OK") {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out.image.data), out.image.data_len), pixels);
    }
  }
}

// Records whether it ran; answers a 1x1 RGBA image.
int g_png_calls = 0;
bool fakeDecode(void*, const TvtAllocator* allocator, const uint8_t*, size_t, TvtDecodedImage* out) {
  ++g_png_calls;
  tvt::Allocator a(allocator);
  out->width = 1;
  out->height = 1;
  out->data_len = 4;
  out->data = static_cast<uint8_t*>(a.alloc(4, 0));
  std::memset(out->data, 9, 4);
  return true;
}

// Builds only the start of a PNG: 16 bytes up to the IHDR tag, given an explicit length because
// they contain NULs, then both sides as big-endian 32-bit values, so 10001 becomes 00 00 27 11.
// The zeros at the end are mere filler, which is enough because fakeDecode ignores its input.
std::string pngHeader(uint32_t width, uint32_t height) {
  std::string h("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) h.push_back(static_cast<char>((v >> shift) & 0xff));
  }
  return h + std::string(17, '\0');
}

// Installs fakeDecode around each test. The option is global, so TearDown has to clear it: other
// tests here expect PNG to be refused for lack of a decoder.
class PngHook : public ::testing::Test {
 protected:
  void SetUp() override {
    g_png_calls = 0;
    tvt_sys_set(TVT_SYS_OPT_DECODE_PNG, reinterpret_cast<const void*>(&fakeDecode));
  }
  void TearDown() override { tvt_sys_set(TVT_SYS_OPT_DECODE_PNG, nullptr); }
};

// The command gives no size, so the dimensions must come from the header. A call count of 0 shows
// that they are checked before decoding. 4000000000 does not fit a signed 32-bit integer and must
// still count as too large, not as negative.
TEST_F(PngHook, DecoderRunsOnlyForAcceptableDeclaredDimensions) {
  struct Case {
    std::string payload;
    const char* message;
    int calls;
  } cases[] = {
      {pngHeader(1, 1), "OK", 1},
      {pngHeader(10001, 1), "EINVAL: dimensions too large", 0},
      {pngHeader(1, 4000000000u), "EINVAL: dimensions too large", 0},
      {pngHeader(0, 5), "EINVAL: dimensions required", 0},
      {"\x89PNG short", "EINVAL: invalid data", 0},
  };
  for (auto& c : cases) {
    g_png_calls = 0;
    Loader loader;
    Outcome out = loader.transmit(transmission(c.payload, 0, 0, ImageFormat::Png));
    EXPECT_EQ(out.message, c.message);
    EXPECT_EQ(g_png_calls, c.calls);
    if (out.message == "OK") {
      EXPECT_EQ(out.image.format, ImageFormat::Rgba);
    }
  }
}

TEST(LoadingImage, PngByReferenceNeedsTheDecoder) {
  for (Medium medium : {Medium::File, Medium::TemporaryFile, Medium::SharedMemory}) {
    Loader loader;
    std::string path = "/tmp/does-not-matter-tty-graphics-protocol";
    EXPECT_EQ(loader.transmit(transmission(path, 0, 0, ImageFormat::Png, medium)).message,
              "EINVAL: unsupported medium");
  }
}

// The name, place and length suit a temporary file load, so only the policy can cause the refusal.
// Each medium is tried with no bits set and with all bits but its own. The file must survive,
// since a refused medium may not delete anything.
TEST(LoadingImage, MediaAreOffUnlessAllowed) {
  TempDir dir;
  std::string path = dir.file("img-tty-graphics-protocol", std::string(12, 'x'));
  struct Case {
    Medium medium;
    uint8_t bit;
  } cases[] = {
      {Medium::File, media::kFile},
      {Medium::TemporaryFile, media::kTemporaryFile},
      {Medium::SharedMemory, media::kSharedMemory},
  };
  for (const auto& c : cases) {
    for (uint8_t allowed : {uint8_t{0}, static_cast<uint8_t>(kAllMedia & ~c.bit)}) {
      Loader loader;
      EXPECT_EQ(loader.transmit(transmission(path, 2, 2, ImageFormat::Rgb, c.medium), {allowed}).message,
                "EINVAL: unsupported medium");
    }
  }
  EXPECT_TRUE(exists(path));
}

// The file holds 20 bytes. Size 12 at offset 4 gives bytes 4 to 15; size 0 reads to the end, so
// offset 8 leaves exactly the 12 needed. Offset 30 lies past the end. Unlike a temporary file, a
// plain file must still be there afterwards.
TEST(LoadingImage, FileReads) {
  TempDir dir;
  std::string path = dir.file("pixels", "0123456789abcdefghij");
  struct Case {
    uint32_t size;
    uint32_t offset;
    uint32_t width;
    const char* message;
    const char* bytes;
  } cases[] = {
      {12, 0, 2, "OK", "0123456789ab"},
      {12, 4, 2, "OK", "456789abcdef"},
      {0, 8, 2, "OK", "89abcdefghij"},
      {0, 0, 2, "EINVAL: invalid data", nullptr},  // 20 bytes for a 2x2 RGB image
      {12, 30, 2, "EINVAL: invalid data", nullptr},
  };
  for (const auto& c : cases) {
    Loader loader;
    std::string payload = path;
    Command command = transmission(payload, c.width, 2, ImageFormat::Rgb, Medium::File);
    command.transmission.size = c.size;
    command.transmission.offset = c.offset;
    Outcome out = loader.transmit(command);
    EXPECT_EQ(out.message, c.message) << c.size << "@" << c.offset;
    if (c.bytes) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out.image.data), out.image.data_len), c.bytes);
    }
  }
  EXPECT_TRUE(exists(path));
}

// Different causes, one answer. The last path needs its explicit length of 13 (8 characters, a
// NUL, 4 more) to keep the embedded NUL; a C string call would see just /tmp/bad.
TEST(LoadingImage, ForbiddenAndMissingFiles) {
  const std::string paths[] = {"/proc/self/status", "/sys/kernel/mm/transparent_hugepage/enabled", "/dev/null",
                               "/nonexistent/file", std::string("/tmp/bad\0path", 13)};
  for (const std::string& path : paths) {
    Loader loader;
    std::string payload = path;
    EXPECT_EQ(loader.transmit(transmission(payload, 2, 2, ImageFormat::Rgb, Medium::File)).message,
              "EINVAL: invalid data")
        << path;
  }
}

// Opening a FIFO for reading normally blocks until a writer appears, so a careless open would hang
// this test. The link's target has an accepted name and the right 12 bytes, so following the link
// would load successfully and be noticed.
TEST(LoadingImage, FifoAndSymlinkAreRefusedWithoutBlockingOrDeleting) {
  TempDir dir;
  std::string fifo = dir.path() + "/fifo-tty-graphics-protocol";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string target = dir.file("target-tty-graphics-protocol", std::string(12, 'x'));
  std::string link = dir.path() + "/link-tty-graphics-protocol";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  for (Medium medium : {Medium::File, Medium::TemporaryFile}) {
    for (const std::string& path : {fifo, link}) {
      tvt::testing::LogCapture log;
      Loader loader;
      std::string payload = path;
      EXPECT_EQ(loader.transmit(transmission(payload, 2, 2, ImageFormat::Rgb, medium)).message,
                "EINVAL: invalid data")
          << path;
      EXPECT_NE(log.joined().find("file is not a regular file kind=."), std::string::npos) << log.joined();
    }
  }
  EXPECT_TRUE(exists(fifo));
  EXPECT_TRUE(exists(link));
  EXPECT_TRUE(exists(target));
}

// Deletion depends on the name and directory checks, not on the load succeeding: the 11-byte file
// is too short for 2x2 RGB but is still removed, while the files refused for their name or place
// stay.
TEST(LoadingImage, TemporaryFiles) {
  TempDir dir;
  // Outside every accepted temporary directory, wherever the build tree lies
  // (a checkout under /tmp would otherwise count as inside).
  char outside_dir[] = "/var/tmp/tolmo-outside-XXXXXX";
  ASSERT_NE(mkdtemp(outside_dir), nullptr);
  std::string outside = std::string(outside_dir) + "/outside-tty-graphics-protocol";
  std::ofstream(outside) << std::string(12, 'x');
  struct Case {
    std::string path;
    const char* message;
    bool deleted;
  } cases[] = {
      {dir.file("a-tty-graphics-protocol", std::string(12, 'x')), "OK", true},
      {dir.file("b-tty-graphics-protocol", std::string(11, 'x')), "EINVAL: invalid data", true},
      {dir.file("plain", std::string(12, 'x')), "EINVAL: temporary file not named correctly", false},
      {outside, "EINVAL: temporary file not in temp dir", false},
  };
  for (const auto& c : cases) {
    Loader loader;
    std::string payload = c.path;
    EXPECT_EQ(loader.transmit(transmission(payload, 2, 2, ImageFormat::Rgb, Medium::TemporaryFile)).message,
              c.message)
        << c.path;
    EXPECT_EQ(exists(c.path), !c.deleted) << c.path;
  }
  unlink(outside.c_str());
  rmdir(outside_dir);
}

// Matching respects path component borders: /tmp covers /tmp/x but neither /tmpfoo/x nor /tmp
// itself. A trailing slash in TMPDIR makes no difference, and a TMPDIR of only slashes must not
// turn the whole file system into a temporary directory.
TEST(MediaPath, TemporaryDirectoryBoundaries) {
  const char* saved = getenv("TMPDIR");
  // Copied because later setenv() calls may invalidate the pointer from getenv(). From then on,
  // saved only tells whether the variable was set.
  std::string saved_value = saved ? saved : "";
  struct Case {
    const char* tmpdir;
    const char* path;
    bool inside;
  } cases[] = {
      {nullptr, "/tmp/x", true},
      {nullptr, "/tmpfoo/x", false},
      {nullptr, "/tmp", false},
      {nullptr, "/dev/shm/x", true},
      {nullptr, "/dev/shmx/y", false},
      {"/var/tmp/", "/var/tmp/x", true},
      {"/var/tmp", "/var/tmpx/y", false},
      {"/", "/home/x", false},
      {"///", "/home/x", false},
      {"", "/home/x", false},
  };
  for (const auto& c : cases) {
    if (c.tmpdir) setenv("TMPDIR", c.tmpdir, 1); else unsetenv("TMPDIR");
    EXPECT_EQ(tvt::kitty::isInTemporaryDirectory(c.path), c.inside)
        << (c.tmpdir ? c.tmpdir : "(unset)") << " " << c.path;
  }
  if (saved) setenv("TMPDIR", saved_value.c_str(), 1); else unsetenv("TMPDIR");
}

// The marker counts only in the last path component, so a directory carrying it does not qualify
// the file inside. Paths below /dev are forbidden except those in /dev/shm, and /devx is not
// mistaken for /dev.
TEST(MediaPath, MarkerAndForbiddenPaths) {
  EXPECT_TRUE(tvt::kitty::hasTemporaryFileMarker("/tmp/a-tty-graphics-protocol-b"));
  EXPECT_FALSE(tvt::kitty::hasTemporaryFileMarker("/tmp/tty-graphics-protocol/victim"));
  for (const char* p : {"/proc/1/mem", "/sys/x", "/dev/null", "/dev/sda"}) EXPECT_TRUE(tvt::kitty::isForbiddenPath(p)) << p;
  for (const char* p : {"/dev/shm/x", "/devx/y", "/tmp/x", "/dev"}) EXPECT_FALSE(tvt::kitty::isForbiddenPath(p)) << p;
}

// A shared memory object created here; the loader is expected to remove it.
std::string makeShm(const std::string& contents) {
  // The process id and counter keep names apart between parallel runs and between calls. Should a
  // name exist anyway, O_EXCL makes the open fail instead of reusing an old object.
  static int counter = 0;
  std::string name = "/tolmo-kitty-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  int fd = shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
  close(fd);
  return name;
}

bool shmExists(const std::string& name) {
  // Without O_CREAT, looking for the object cannot create it.
  int fd = shm_open(name.c_str(), O_RDONLY, 0);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Only init() runs, so the buffer can be inspected before complete() checks its length. The end is
// clipped to the 12 expected bytes: size 12 at offset 2 gives bytes 2 to 11, just 10 of them. Size
// and offset at the 32-bit maximum add up to 8589934590, which must not wrap into range, and
// offset 13 is past the 12-byte object.
TEST(LoadingImage, SharedMemory) {
  struct Case {
    std::string contents;
    uint32_t size;
    uint32_t offset;
    const char* message;
    const char* bytes;
  } cases[] = {
      {"0123456789ab", 0, 0, "OK", "0123456789ab"},
      {"0123456789abcdef", 0, 0, "OK", "0123456789ab"},
      {"0123456789abcdef", 12, 2, "OK", "23456789ab"},  // clipped at the expected length
      {"0123456789a", 0, 0, "EINVAL: invalid data", nullptr},
      {"0123456789ab", 4294967295u, 4294967295u, "EINVAL: invalid data", nullptr},
      {"0123456789ab", 0, 13, "EINVAL: invalid data", nullptr},
  };
  for (const auto& c : cases) {
    Loader loader;
    std::string name = makeShm(c.contents);
    std::string payload = name;
    Command command = transmission(payload, 2, 2, ImageFormat::Rgb, Medium::SharedMemory);
    command.transmission.size = c.size;
    command.transmission.offset = c.offset;
    auto loading = LoadingImage::init(loader.allocator(), command, {kAllMedia});
    std::string message = loading ? "OK" : std::string(messageFor(loading.error()));
    if (loading) {
      if (c.bytes) {
        EXPECT_EQ(std::string(reinterpret_cast<char*>(loading.value().data.ptr), loading.value().data.len), c.bytes);
      }
      loading.value().freeData(loader.allocator());
    }
    EXPECT_EQ(message, c.message) << c.contents << " " << c.size << "@" << c.offset;
    EXPECT_FALSE(shmExists(name)) << name;
    // Cleans up in case the expectation above failed; otherwise the name is already gone and the
    // error is ignored.
    shm_unlink(name.c_str());
  }
}

TEST(LoadingImage, SharedMemoryTooSmallIsLogged) {
  tvt::testing::LogCapture log;
  Loader loader;
  std::string name = makeShm("0123");
  Command command = transmission(name, 2, 2, ImageFormat::Rgb, Medium::SharedMemory);
  EXPECT_EQ(loader.transmit(command).message, "EINVAL: invalid data");
  EXPECT_EQ(log.joined(), "shared memory size too small expected=12 actual=4");
  EXPECT_FALSE(shmExists(name));
}

TEST(LoadingImage, MissingSharedMemory) {
  tvt::testing::LogCapture log;
  Loader loader;
  std::string name = "/tolmo-kitty-test-missing";
  EXPECT_EQ(loader.transmit(transmission(name, 2, 2, ImageFormat::Rgb, Medium::SharedMemory)).message,
            "EINVAL: invalid data");
  EXPECT_EQ(log.joined(), "unable to open shared memory /tolmo-kitty-test-missing: .NOENT");
}

}  // namespace
