// Graphics commands as program output: transmissions in every format and
// chunking, queries, quiet levels, display with cursor movement, deletion,
// and the bounds that keep output from pinning unbounded state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kitty/graphics_host.h"
#include "support/log_capture.h"
#include "support/test_allocator.h"

namespace tvt::testing {
namespace {

using kitty::ImageFormat;
using kitty::PlacementIdTag;
using kitty::PlacementKey;

// Byte i is i * 7 + 1 modulo 256, giving 1, 8, 15 and so on. As 7 and 256 share no factor, no
// value repeats within 256 bytes, so lost or swapped chunks change the comparison.
std::string pixels(size_t bytes) {
  std::string p(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<char>(i * 7 + 1);
  return p;
}

// Copies by length, so zero bytes in the pixels do not cut the string short.
std::string imageBytes(const kitty::Image& image) { return {reinterpret_cast<char*>(image.data), image.data_len}; }

TEST(GraphicsTransmit, FormatsCompressionAndTheirAnswers) {
  // The hook is not tied to a terminal; its destructor removes it, which the test of a missing
  // decoder relies on.
  PngDecoderHook png;
  const std::string rgba = pixels(3 * 2 * 4);
  // Data must match the dimensions exactly: 2 x 2 RGB pixels need 12 bytes, so 11 are refused. An
  // image sent without an id is given 2147483647, which is answered only if the command had a
  // number. Giving both an id and a number stores nothing and gets no answer.
  struct Case {
    const char* what;
    std::string control;
    std::string payload;
    std::string reply;
    uint32_t id;  // 0: nothing is stored
    uint32_t width, height;
    ImageFormat format;
    std::string stored;
  } cases[] = {
      {"rgba", "a=t,f=32,s=3,v=2,i=1", rgba, reply("i=1;OK"), 1, 3, 2, ImageFormat::Rgba, rgba},
      {"rgb", "a=t,f=24,s=2,v=1,i=2", "abcdef", reply("i=2;OK"), 2, 2, 1, ImageFormat::Rgb, "abcdef"},
      {"rgba is the default", "s=1,v=1,i=3", "wxyz", reply("i=3;OK"), 3, 1, 1, ImageFormat::Rgba, "wxyz"},
      {"png takes its size from the data", "a=t,f=100,i=4", rgbaPng(3, 2, rgba), reply("i=4;OK"), 4, 3, 2,
       ImageFormat::Rgba, rgba},
      {"zlib", "a=t,f=32,s=3,v=2,o=z,i=5", zlibCompress(rgba), reply("i=5;OK"), 5, 3, 2, ImageFormat::Rgba, rgba},
      {"zlib png", "f=100,o=z,i=6", zlibCompress(rgbaPng(3, 2, rgba)), reply("i=6;OK"), 6, 3, 2, ImageFormat::Rgba,
       rgba},
      {"short data", "f=24,s=2,v=2,i=7", std::string(11, 'x'), reply("i=7;EINVAL: invalid data"), 0, 0, 0, {}, {}},
      {"not zlib", "f=24,s=2,v=2,o=z,i=8", std::string(12, 'x'), reply("i=8;EINVAL: decompression failed"), 0, 0, 0,
       {}, {}},
      {"no width", "f=32,v=2,i=9", "abcd", reply("i=9;EINVAL: dimensions required"), 0, 0, 0, {}, {}},
      {"too wide", "f=24,s=10001,v=1,i=10", "abc", reply("i=10;EINVAL: dimensions too large"), 0, 0, 0, {}, {}},
      {"file medium off", "t=f,i=11", "/etc/hostname", reply("i=11;EINVAL: unsupported medium"), 0, 0, 0, {}, {}},
      {"number gets an id", "f=24,s=1,v=1,I=12", "abc", reply("i=2147483647,I=12;OK"), 2147483647, 1, 1,
       ImageFormat::Rgb, "abc"},
      {"no ids: stored, never answered", "f=24,s=1,v=1", "abc", "", 2147483647, 1, 1, ImageFormat::Rgb, "abc"},
      {"no ids: not even an error", "f=24,s=1,v=1", "ab", "", 0, 0, 0, {}, {}},
      {"id and number", "f=24,s=1,v=1,i=13,I=13", "abc", "", 0, 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    // Lives outside the inner block so that its counts can be read after the terminal has been
    // freed.
    CountingAllocator allocator;
    {
      GraphicsTerminal t(allocator.get());
      EXPECT_EQ(t.answer(graphics(c.control, c.payload)), c.reply) << c.what;
      EXPECT_EQ(t.images().images().size(), c.id ? 1u : 0u) << c.what;
      // Null both when no image is expected and when an expected one is missing; the else branch
      // tells these apart.
      if (const kitty::Image* image = c.id ? t.image(c.id) : nullptr) {
        EXPECT_EQ(image->width, c.width) << c.what;
        EXPECT_EQ(image->height, c.height) << c.what;
        EXPECT_EQ(image->format, c.format) << c.what;
        EXPECT_EQ(imageBytes(*image), c.stored) << c.what;
        // The total counts decoded pixels, not the compressed or PNG bytes that were sent.
        EXPECT_EQ(t.images().totalBytes(), c.stored.size()) << c.what;
      } else {
        EXPECT_EQ(c.id, 0u) << c.what << ": image missing";
      }
    }
    EXPECT_EQ(allocator.liveBlocks(), 0u) << c.what;
    EXPECT_TRUE(allocator.misuse().empty()) << c.what;
  }
}

TEST(GraphicsTransmit, PngWithoutADecoderIsAnUnsupportedFormat) {
  GraphicsTerminal t;
  // The PNG itself is well formed, so the refusal comes from there being no decoder hook.
  EXPECT_EQ(t.answer(graphics("f=100,i=1", rgbaPng(1, 1, "abcd"))), reply("i=1;EINVAL: unsupported format"));
}

TEST(GraphicsTransmit, ChunksGatherOneImageUnderTheFirstCommandsKeys) {
  GraphicsTerminal t;
  // 2 x 2 RGBA pixels are 16 bytes, sent below as 6, 6 and 4.
  const std::string rgba = pixels(2 * 2 * 4);
  EXPECT_EQ(t.answer(graphics("a=t,f=32,s=2,v=2,i=20,m=1", rgba.substr(0, 6))), "");
  // An image still being gathered is not yet among the stored ones.
  EXPECT_EQ(t.images().images().size(), 0u);
  // Keys other than quiet and more-chunks are the first command's business.
  EXPECT_EQ(t.answer(graphics("i=99,f=24,s=9,m=1", rgba.substr(6, 6))), "");
  // The last chunk names no id, yet the answer carries the one from the first chunk.
  EXPECT_EQ(t.answer(graphics("m=0", rgba.substr(12))), reply("i=20;OK"));
  ASSERT_NE(t.image(20), nullptr);
  EXPECT_EQ(imageBytes(*t.image(20)), rgba);
  EXPECT_EQ(t.image(20)->format, ImageFormat::Rgba);
  EXPECT_EQ(t.image(99), nullptr);
  EXPECT_EQ(t.images().loading(), nullptr);
}

TEST(GraphicsTransmit, ChunksOfACompressedImageAreDecompressedTogether) {
  GraphicsTerminal t;
  const std::string rgba = pixels(4 * 4 * 4);
  const std::string packed = zlibCompress(rgba);
  // Cutting the zlib stream in the middle leaves two parts that cannot be decompressed separately,
  // so decompression has to wait for the last chunk.
  const size_t half = packed.size() / 2;
  EXPECT_EQ(t.answer(graphics("f=32,s=4,v=4,o=z,i=3,m=1", packed.substr(0, half))), "");
  EXPECT_EQ(t.answer(graphics("m=0", packed.substr(half))), reply("i=3;OK"));
  ASSERT_NE(t.image(3), nullptr);
  EXPECT_EQ(imageBytes(*t.image(3)), rgba);
}

TEST(GraphicsTransmit, ChunkQuietLevels) {
  // One RGB pixel needs 3 bytes. The first chunk brings "ab", so "c" completes the image and "cd"
  // makes it one byte too long, which is an error. Quiet 1 hides OK, and quiet 2 hides errors too.
  struct Case {
    const char* what;
    const char *first, *last;
    std::string payload_of_last;
    std::string reply;
  } cases[] = {
      {"first chunk's quiet holds", "f=24,s=1,v=1,i=1,q=1,m=1", "m=0", "c", ""},
      {"quiet 1 still lets errors through", "f=24,s=1,v=1,i=1,q=1,m=1", "m=0", "cd",
       reply("i=1;EINVAL: invalid data")},
      {"a later chunk raises it", "f=24,s=1,v=1,i=1,q=1,m=1", "q=2,m=0", "cd", ""},
      {"a later chunk lowers it", "f=24,s=1,v=1,i=1,q=2,m=1", "q=1,m=0", "cd", reply("i=1;EINVAL: invalid data")},
      {"no quiet anywhere", "f=24,s=1,v=1,i=1,m=1", "m=0", "c", reply("i=1;OK")},
  };
  for (const Case& c : cases) {
    GraphicsTerminal t;
    // A chunk that announces more is not answered when it succeeds, whatever its quiet level.
    EXPECT_EQ(t.answer(graphics(c.first, "ab")), "") << c.what;
    EXPECT_EQ(t.answer(graphics(c.last, c.payload_of_last)), c.reply) << c.what;
  }
}

TEST(GraphicsTransmit, LoadingBytesCountAgainstTheStorageBudget) {
  LogCapture log;
  GraphicsTerminal t;
  // 5 x 5 RGBA pixels are exactly 100 bytes, so the finished image just fits.
  t.setU64(TVT_TERMINAL_OPT_KITTY_IMAGE_STORAGE_LIMIT, 100);
  EXPECT_EQ(t.answer(graphics("f=32,s=5,v=5,i=1,m=1", pixels(64))), "");
  // 64 bytes are already held, and 64 more would make 128, over the limit of 100. The refusal
  // comes at once and does not wait for the last chunk.
  EXPECT_EQ(t.answer(graphics("m=1", pixels(64))), reply("i=1;EINVAL: invalid data"));
  EXPECT_NE(log.joined().find("image data too large max_size=100"), std::string::npos);
  // The transfer stays open with what it had.
  EXPECT_EQ(t.answer(graphics("m=0", pixels(36))), reply("i=1;OK"));
  // The first 64 bytes and the last 36; the refused chunk added nothing.
  EXPECT_EQ(t.images().totalBytes(), 100u);
}

TEST(GraphicsTransmit, ClearingTheStorageDropsAnOpenTransfer) {
  CountingAllocator allocator;
  {
    GraphicsTerminal t(allocator.get());
    // Half of the 12 bytes that the image needs, so the transfer stays open.
    EXPECT_EQ(t.answer(graphics("f=24,s=2,v=2,i=1,m=1", "abcdef")), "");
    // A limit of 0 turns images off and throws away the transfer in progress as well as stored
    // images.
    t.setU64(TVT_TERMINAL_OPT_KITTY_IMAGE_STORAGE_LIMIT, 0);
    EXPECT_EQ(t.images().loading(), nullptr);
    t.setU64(TVT_TERMINAL_OPT_KITTY_IMAGE_STORAGE_LIMIT, 1000);
    // The rest of the old transfer now starts a new image without ids.
    EXPECT_EQ(t.answer(graphics("m=0", "ghijkl")), "");
    // The leftover chunk gives no width or height, so its image is refused, and without an id the
    // refusal goes unanswered.
    EXPECT_EQ(t.images().images().size(), 0u);
    // A transfer left open is freed with the terminal.
    EXPECT_EQ(t.answer(graphics("f=24,s=2,v=2,i=2,m=1", "abcdef")), "");
  }
  // Read after the inner block, once the terminal has given up the second open transfer.
  EXPECT_EQ(allocator.liveBlocks(), 0u);
  EXPECT_TRUE(allocator.misuse().empty());
}

TEST(GraphicsTransmit, ApcLimitDropsTheWholeCommand) {
  LogCapture log;
  GraphicsTerminal t;
  t.setU64(TVT_TERMINAL_OPT_APC_MAX_BYTES, 8);  // base64 text, 6 bytes of data
  EXPECT_EQ(t.answer(graphics("f=24,s=2,v=1,i=1", "abcdef")), reply("i=1;OK"));
  // Nine bytes become 12 characters of base64, over the limit of 8. The command is dropped before
  // it is parsed into something with an id, so there is a log line but no answer.
  EXPECT_EQ(t.answer(graphics("f=24,s=3,v=1,i=2", "abcdefghi")), "");
  EXPECT_EQ(t.image(2), nullptr);
  EXPECT_NE(log.joined().find("kitty graphics protocol error: error.OutOfMemory"), std::string::npos);
}

bool exists(const std::string& path) {
  struct stat st {};
  // lstat looks at the path itself, so a symbolic link counts as existing even if its target is
  // gone.
  return lstat(path.c_str(), &st) == 0;
}

bool shmExists(const std::string& name) {
  // Opened without O_CREAT, so that asking does not create the object.
  const int fd = shm_open(name.c_str(), O_RDONLY, 0);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// The pixels of the one stored image, or "" when there is none.
std::string onlyImage(GraphicsTerminal& t) {
  std::string bytes;
  t.images().images().forEach([&](const kitty::ImageStorage::ImageMap::Entry& e) { bytes = imageBytes(e.value); });
  // Gives "" for several images too, since the loop above would have kept just the last one's
  // pixels.
  return t.images().images().size() == 1 ? bytes : "";
}

TEST(GraphicsTransmit, MediaTheHostAllows) {
  char dir[] = "/tmp/tolmo-graphics-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  auto file = [&](const std::string& name, const std::string& contents) {
    const std::string path = std::string(dir) + "/" + name;
    // The stream is a temporary, closed at the end of this statement, so the contents are in the
    // file before a terminal reads it.
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  };
  auto shm = [](const std::string& name, const std::string& contents) {
    const int fd = shm_open(name.c_str(), O_CREAT | O_RDWR, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    // Closing the descriptor leaves the object in place under its name until it is unlinked.
    close(fd);
    return name;
  };
  // The process id keeps test runs going on at the same time from sharing an object.
  const std::string shm_name = "/tolmo-graphics-" + std::to_string(getpid());
  // The payload of these commands is a path or a name, not pixels. In the range case O=3 skips
  // three bytes and S=6 reads six, which takes "345678" out of "0123456789ab".
  struct Case {
    const char* what;
    std::string control;
    std::string path;
    std::string reply;
    std::string stored;
    // Whether the source still exists afterwards. Temporary files and shared memory are removed
    // once read, even if the data was too short; a temporary file refused for its name is kept.
    // For the missing file it is false because there was none.
    bool remains;
  } cases[] = {
      {"file", "t=f,f=24,s=2,v=2,i=1", file("pixels", "0123456789ab"), reply("i=1;OK"), "0123456789ab", true},
      {"file range", "t=f,f=24,s=2,v=1,S=6,O=3,i=2", file("longer", "0123456789ab"), reply("i=2;OK"), "345678",
       true},
      {"missing file", "t=f,f=24,s=2,v=2,i=3", std::string(dir) + "/none", reply("i=3;EINVAL: invalid data"), "",
       false},
      {"temporary file", "t=t,f=24,s=2,v=1,i=4", file("a-tty-graphics-protocol", "abcdef"), reply("i=4;OK"),
       "abcdef", false},
      {"temporary file, short", "t=t,f=24,s=2,v=1,i=5", file("b-tty-graphics-protocol", "abc"),
       reply("i=5;EINVAL: invalid data"), "", false},
      {"temporary file unnamed", "t=t,f=24,s=2,v=1,i=6", file("plain", "abcdef"),
       reply("i=6;EINVAL: temporary file not named correctly"), "", true},
      {"shared memory", "t=s,f=24,s=2,v=2,i=7", shm(shm_name, "0123456789ab"), reply("i=7;OK"), "0123456789ab",
       false},
  };
  for (const Case& c : cases) {
    GraphicsTerminal t;
    // These media are off until the host allows them; without the three calls the cases would be
    // answered as an unsupported medium.
    t.allow(TVT_TERMINAL_OPT_KITTY_IMAGE_FROM_FILE);
    t.allow(TVT_TERMINAL_OPT_KITTY_IMAGE_FROM_TEMP_FILE);
    t.allow(TVT_TERMINAL_OPT_KITTY_IMAGE_FROM_SHARED_MEM);
    EXPECT_EQ(t.answer(graphics(c.control, c.path)), c.reply) << c.what;
    EXPECT_EQ(onlyImage(t), c.stored) << c.what;
    // Shared memory objects and files are looked up by different calls, so the check has to know
    // which kind the case used.
    const bool is_shm = c.path == shm_name;
    EXPECT_EQ(is_shm ? shmExists(c.path) : exists(c.path), c.remains) << c.what;
  }
  // Cleans up if the terminal did not remove the object; if it did, this call just fails.
  shm_unlink(shm_name.c_str());
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

TEST(GraphicsQuery, AnswersWhetherAnImageCouldLoadAndKeepsNothing) {
  // A query needs an id to be answered, and a number alone is not enough. Width and height may be
  // left out: the single byte "x" gets OK.
  struct Case {
    const char* what;
    std::string control;
    std::string payload;
    std::string reply;
  } cases[] = {
      {"both ids, i first", "a=q,i=5,I=6,f=24,s=1,v=1", "abc", reply("i=5,I=6;OK")},
      {"placement id", "a=q,i=5,p=7,f=24,s=1,v=1", "abc", reply("i=5,p=7;OK")},
      {"no dimension check", "a=q,i=5", "x", reply("i=5;OK")},
      {"no id", "a=q,I=6", "abc", ""},
      {"medium off", "a=q,i=5,t=s", "/tolmo-none", reply("i=5;EINVAL: unsupported medium")},
      {"quiet 1 hides OK", "a=q,i=5,q=1", "x", ""},
      {"quiet 1 shows errors", "a=q,i=5,t=t,q=1", "/tmp/x", reply("i=5;EINVAL: unsupported medium")},
      {"quiet 2 hides errors", "a=q,i=5,t=t,q=2", "/tmp/x", ""},
  };
  for (const Case& c : cases) {
    GraphicsTerminal t;
    EXPECT_EQ(t.answer(graphics(c.control, c.payload)), c.reply) << c.what;
    // Even a query answered with OK leaves no image behind and takes nothing from the storage
    // budget.
    EXPECT_EQ(t.images().images().size(), 0u) << c.what;
    EXPECT_EQ(t.images().totalBytes(), 0u) << c.what;
  }
}

TEST(GraphicsCommands, DisabledImagesIgnoreEveryCommandSilently) {
  LogCapture log;
  GraphicsTerminal t;
  // A storage limit of 0 switches the graphics commands off altogether, including queries.
  t.setU64(TVT_TERMINAL_OPT_KITTY_IMAGE_STORAGE_LIMIT, 0);
  for (const char* control : {"a=q,i=1", "a=t,i=1,f=24,s=1,v=1", "a=p,i=1", "a=d", "a=f,i=1"}) {
    EXPECT_EQ(t.answer(graphics(control, "abc")), "") << control;
  }
  EXPECT_EQ(t.images().images().size(), 0u);
  // The log stays empty too, so the commands are not merely refused.
  EXPECT_EQ(log.joined(), "");
}

TEST(GraphicsCommands, AnimationIsUnimplementedAndOnlyLogged) {
  LogCapture log;
  GraphicsTerminal t;
  // These actions parse, unlike the malformed ones in the parser tests, and fail only when carried
  // out.
  EXPECT_EQ(t.answer(graphics("a=f,i=1,r=2")), "");
  EXPECT_EQ(t.answer(graphics("a=a,i=1,s=1")), "");
  EXPECT_EQ(t.answer(graphics("a=c,i=1")), "");
  EXPECT_NE(log.joined().find("erroneous kitty graphics response: ERROR: unimplemented action"), std::string::npos);
}

// An image of 20 x 40 pixels covers 2 x 2 cells of 10 x 20 pixels.
class GraphicsDisplay : public ::testing::Test {
 protected:
  // 20 x 40 RGBA pixels are 3200 bytes. The ASSERT keeps the test body from running without image
  // 1.
  void SetUp() override { ASSERT_EQ(t.answer(graphics("f=32,s=20,v=40,i=1", pixels(20 * 40 * 4))), reply("i=1;OK")); }
  // Takes a column and row counted from 0, while setCursorPos takes the row first and counts from
  // 1: (3, 5) becomes setCursorPos(6, 4).
  void cursorTo(uint16_t x, uint16_t y) { t.terminal().setCursorPos(y + 1, x + 1); }

  GraphicsTerminal t;
};

TEST_F(GraphicsDisplay, PlacesAtTheCursorAndMovesPastTheImage) {
  // The cursor ends right of the image on its last row. From (3, 5), an image of 2 x 2 cells leads
  // to column 3 + 2 = 5 and row 5 + 2 - 1 = 6; with c=4 and r=3 it is column 7 and row 7.
  struct Case {
    const char* what;
    std::string control;
    std::string reply;
    uint16_t cursor_x, cursor_y;  // after the display, started at (3, 5)
    int placed_y;                 // -1: virtual
  } cases[] = {
      {"after the image", "a=p,i=1", reply("i=1;OK"), 5, 6, 5},
      {"cursor kept", "a=p,i=1,C=1", reply("i=1;OK"), 3, 5, 5},
      {"columns and rows given", "a=p,i=1,c=4,r=3", reply("i=1;OK"), 7, 7, 5},
      {"placement id answered", "a=p,i=1,p=9", reply("i=1,p=9;OK"), 5, 6, 5},
      {"virtual keeps the cursor", "a=p,i=1,U=1", reply("i=1;OK"), 3, 5, -1},
      {"quiet", "a=p,i=1,q=1", "", 5, 6, 5},
  };
  for (const Case& c : cases) {
    // Both deletions are needed between cases: d=a leaves virtual placements, which d=i then
    // removes. The lower-case letters keep the image data, so image 1 can be shown again.
    t.write(graphics("a=d,d=a"));
    t.write(graphics("a=d,d=i,i=1"));
    cursorTo(3, 5);
    EXPECT_EQ(t.answer(graphics(c.control)), c.reply) << c.what;
    EXPECT_EQ(t.cursor().x, c.cursor_x) << c.what;
    EXPECT_EQ(t.cursor().y, c.cursor_y) << c.what;
    const auto shown = t.placements();
    ASSERT_EQ(shown.size(), 1u) << c.what;
    EXPECT_EQ(shown[0].y, c.placed_y) << c.what;
    // A virtual placement has no pin, so its column reads -1 as well.
    EXPECT_EQ(shown[0].x, c.placed_y < 0 ? -1 : 3) << c.what;
  }
}

TEST_F(GraphicsDisplay, RefusalsChangeNothing) {
  // The errors repeat the ids that the command gave. A command with neither id nor number is
  // refused without an answer.
  struct Case {
    const char* what;
    std::string control;
    std::string reply;
  } cases[] = {
      {"no id or number", "a=p,p=3", ""},
      {"unknown id", "a=p,i=2,p=3", reply("i=2,p=3;ENOENT: image not found")},
      {"unknown number", "a=p,I=4", reply("I=4;ENOENT: image not found")},
      {"virtual with a parent", "a=p,i=1,U=1,P=5", reply("i=1;EINVAL: virtual placement cannot refer to a parent")},
  };
  for (const Case& c : cases) {
    cursorTo(3, 5);
    EXPECT_EQ(t.answer(graphics(c.control)), c.reply) << c.what;
    EXPECT_TRUE(t.placements().empty()) << c.what;
    EXPECT_EQ(t.cursor().x, 3) << c.what;
    EXPECT_EQ(t.cursor().y, 5) << c.what;
  }
}

TEST_F(GraphicsDisplay, TransmitAndDisplayAnswersOnce) {
  cursorTo(0, 0);
  EXPECT_EQ(t.answer(graphics("a=T,f=32,s=20,v=40,i=2,p=4", pixels(20 * 40 * 4))), reply("i=2,p=4;OK"));
  // Columns and rows stay 0 when the command gives none; the 2 x 2 cells that the image covers are
  // not written back.
  EXPECT_EQ(t.placements(), (std::vector<GraphicsTerminal::Shown>{{{2, PlacementIdTag::External, 4}, 0, 0, 0, 0}}));
  // Two columns right of the start, and on the second of the image's two rows.
  EXPECT_EQ(t.cursor().x, 2);
  EXPECT_EQ(t.cursor().y, 1);
  // Chunked, the display waits for the last chunk.
  EXPECT_EQ(t.answer(graphics("a=T,f=24,s=1,v=1,i=3,c=2,r=1,m=1", "a")), "");
  // Still just the placement of image 2.
  EXPECT_EQ(t.placements().size(), 1u);
  EXPECT_EQ(t.answer(graphics("m=0", "bc")), reply("i=3;OK"));
  EXPECT_EQ(t.placements().size(), 2u);
  // The cursor stood at column 2 and moved by c=2. With r=1 it stays on its row.
  EXPECT_EQ(t.cursor().x, 4);
}

TEST_F(GraphicsDisplay, ImplicitImagesAreShownWithoutAnswers) {
  EXPECT_EQ(t.answer(graphics("a=T,f=24,s=1,v=1", "abc")), "");
  EXPECT_EQ(t.placements().size(), 1u);
  // The id that the terminal picks for the first image sent without one.
  EXPECT_EQ(t.placements()[0].key.image_id, 2147483647u);
}

TEST_F(GraphicsDisplay, SamePlacementIdReplacesAndReleasesItsPin) {
  PageList& pages = t.terminal().screen().pages();
  // Counted first because the comparison below is about the pins that placements add, not the
  // total.
  const size_t pins = pages.trackedPinCount();
  t.write(graphics("a=p,i=1,p=7,C=1"));
  cursorTo(10, 2);
  t.write(graphics("a=p,i=1,p=7,C=1"));
  EXPECT_EQ(t.placements(), (std::vector<GraphicsTerminal::Shown>{{{1, PlacementIdTag::External, 7}, 10, 2, 0, 0}}));
  // One more pin and not two, so the replaced placement gave its pin back.
  EXPECT_EQ(pages.trackedPinCount(), pins + 1);
  t.write(graphics("a=p,i=1,C=1"));
  t.write(graphics("a=p,i=1,C=1"));
  // Without a placement id nothing is replaced: both commands add a placement next to the one with
  // id 7.
  EXPECT_EQ(t.placements().size(), 3u);
  EXPECT_EQ(pages.trackedPinCount(), pins + 3);
}

TEST_F(GraphicsDisplay, ByNumberShowsTheNewestImage) {
  EXPECT_EQ(t.answer(graphics("f=24,s=1,v=1,I=5", "abc")), reply("i=2147483647,I=5;OK"));
  // Reusing a number does not replace the first image; the second one gets the next id.
  EXPECT_EQ(t.answer(graphics("f=24,s=1,v=1,I=5", "def")), reply("i=2147483648,I=5;OK"));
  // The answer names the image that was picked, although the command gave only the number.
  EXPECT_EQ(t.answer(graphics("a=p,I=5,C=1")), reply("i=2147483648,I=5;OK"));
  ASSERT_EQ(t.placements().size(), 1u);
  EXPECT_EQ(t.placements()[0].key.image_id, 2147483648u);
}

TEST_F(GraphicsDisplay, OriginModeEndsOnThePlacementsLastRowToo) {
  t.terminal().setTopAndBottomMargin(5, 20);
  ASSERT_TRUE(t.terminal().setMode(mode::kOrigin, true));
  // Read back after the mode change, so the test does not depend on where origin mode puts the
  // cursor.
  const uint16_t top = t.cursor().y;
  EXPECT_EQ(t.answer(graphics("a=p,i=1")), reply("i=1;OK"));
  EXPECT_EQ(t.placements().at(0).y, top);
  // The image is two rows high, so its last row is top + 1. Treating that row as relative to the
  // margin would add the margin's offset twice.
  EXPECT_EQ(t.cursor().y, top + 1);
  EXPECT_EQ(t.cursor().x, 2);
}

// Guards against running one line feed for each of 4294967295 rows. The row of -2 expected at the
// end is the helper's mark for a pin with no point in the active area, not a distance of two rows.
TEST_F(GraphicsDisplay, HugeRowCountsStopAtTheScreen) {
  cursorTo(0, 0);
  EXPECT_EQ(t.answer(graphics("a=p,i=1,c=1,r=4294967295")), reply("i=1;OK"));
  // Row 22 of the rows 0 to 23, one above the bottom.
  EXPECT_EQ(t.cursor().y, GraphicsTerminal::kRows - 2);
  EXPECT_EQ(t.cursor().x, 1);
  // The screen scrolled once, taking the placement up with the text.
  EXPECT_EQ(t.placements().at(0).y, -2);
}

TEST_F(GraphicsDisplay, PlacementsAreBounded) {
  // C=1 keeps the cursor still, so filling the table does not scroll the screen.
  for (size_t i = 0; i < kitty::ImageStorage::kMaxPlacements; ++i) t.write(graphics("a=p,i=1,C=1"));
  EXPECT_EQ(t.placements().size(), kitty::ImageStorage::kMaxPlacements);
  // Taken with the table full, to show that the refused placement leaves no pin behind.
  const size_t pins = t.terminal().screen().pages().trackedPinCount();
  EXPECT_EQ(t.answer(graphics("a=p,i=1,C=1")), reply("i=1;ENOMEM: out of memory"));
  EXPECT_EQ(t.terminal().screen().pages().trackedPinCount(), pins);
  // Replacing a placement needs no room.
  t.write(graphics("a=d,d=i,i=1"));
  // Deleting the placements of image 1 made room again, and its data stayed because the selector
  // was lower case.
  EXPECT_EQ(t.answer(graphics("a=p,i=1,p=1,C=1")), reply("i=1,p=1;OK"));
}

TEST(GraphicsDisplayNoPixelSize, AnImageOfNoCellsKeepsTheCursor) {
  // Passing false skips the resize that gives cells a pixel size, so an image's size in cells
  // cannot be worked out.
  GraphicsTerminal t(nullptr, false);
  t.write(graphics("f=24,s=1,v=1,i=1", "abc"));
  t.terminal().setCursorPos(6, 4);
  EXPECT_EQ(t.answer(graphics("a=p,i=1")), reply("i=1;OK"));
  // Row 6 and column 4, counted from 1, are (3, 5) counted from 0; the cursor has not moved.
  EXPECT_EQ(t.cursor().y, 5);
  EXPECT_EQ(t.cursor().x, 3);
}

TEST_F(GraphicsDisplay, DeleteNeverAnswers) {
  ASSERT_EQ(t.answer(graphics("f=24,s=1,v=1,i=2", "abc")), reply("i=2;OK"));
  t.write(graphics("a=p,i=1,C=1"));
  t.write(graphics("a=p,i=2,C=1"));
  t.write(graphics("a=p,i=2,U=1"));
  // The steps build on each other, starting from three placements: one of image 1, one of image 2
  // and a virtual one of image 2. In the third step the virtual placement is what keeps image 2
  // stored.
  struct Step {
    const char* control;
    size_t placements;
    size_t images;
  } steps[] = {
      {"a=d,d=i,i=1", 2, 2},  // placements of 1 only; its data stays
      {"a=d,d=a", 1, 2},      // the virtual placement stays
      {"a=d,d=A", 1, 1},      // image 1 had no placement left
      {"a=d,d=I,i=2,q=0", 0, 0},
  };
  for (const Step& s : steps) {
    // Success goes unanswered even with q=0 given outright.
    EXPECT_EQ(t.answer(graphics(s.control)), "") << s.control;
    EXPECT_EQ(t.placements().size(), s.placements) << s.control;
    EXPECT_EQ(t.images().images().size(), s.images) << s.control;
  }
}

// Every allocation of a chunked transmit-and-display can fail: each failure
// is answered as out of memory or leaves the command unparsed, and nothing
// leaks.
TEST(GraphicsFaults, EveryFailedAllocationIsAnsweredAndLeavesNothing) {
  // Both chunks go in as one write, so a failure in the first also decides what the second one
  // meets.
  const std::string commands = graphics("a=T,f=24,s=2,v=1,i=1,m=1", "abc") + graphics("m=0", "def");
  size_t baseline = 0;
  {
    CountingAllocator counting;
    GraphicsTerminal t(counting.get());
    // Read once the terminal is built, so that the failures start with the commands and not in the
    // constructor, which expects to succeed.
    baseline = counting.allocations();
    EXPECT_EQ(t.answer(commands), reply("i=1;OK"));
  }
  // Has no upper bound: n moves the failure one allocation further on, until a run finishes
  // without reaching it.
  for (size_t n = baseline + 1;; ++n) {
    FailingAllocator allocator(n);
    {
      GraphicsTerminal t(allocator.get());
      const std::string answer = t.answer(commands);
      // No failure means that the commands needed fewer than n allocations, so the sweep is
      // complete and the answer must be the normal one.
      if (allocator.failures() == 0) {
        EXPECT_EQ(answer, reply("i=1;OK"));
        break;
      }
      // The answer is empty when, for example, the first chunk was lost: the second then has no id
      // to answer to. OK is accepted because a failure need not stop the command.
      EXPECT_TRUE(answer.empty() || answer == reply("i=1;ENOMEM: out of memory") || answer == reply("i=1;OK"))
          << "allocation " << n << ": " << answer;
    }
    // Checked after the terminal is gone, so a block still alive here was lost on the failure
    // path.
    EXPECT_EQ(allocator.liveBlocks(), 0u) << "allocation " << n;
    EXPECT_TRUE(allocator.misuse().empty()) << "allocation " << n;
  }
}

}  // namespace
}  // namespace tvt::testing
