// A terminal driven through its C entry points for graphics tests: commands
// go in as program output, responses come back through the pty callback,
// and the active screen's images and placements can be inspected.
#pragma once

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "kitty/image_storage.h"
#include "terminal/terminal_handle.h"
#include "tvt/sys.h"
#include "tvt/terminal.h"

namespace tvt::testing {

inline std::string base64(const std::string& raw) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < raw.size(); i += 3) {
    uint32_t n = static_cast<uint8_t>(raw[i]) << 16;
    if (i + 1 < raw.size()) n |= static_cast<uint8_t>(raw[i + 1]) << 8;
    if (i + 2 < raw.size()) n |= static_cast<uint8_t>(raw[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < raw.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < raw.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

inline std::string zlibCompress(const std::string& raw) {
  uLongf len = compressBound(raw.size());
  std::string out(len, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  out.resize(len);
  return out;
}

// ESC _ G control ; base64(payload) ESC \ (no ";" when payload is empty).
inline std::string graphics(const std::string& control, const std::string& payload = "") {
  std::string s = "\x1b_G" + control;
  if (!payload.empty()) s += ";" + base64(payload);
  return s + "\x1b\\";
}

// The response a program reads: ESC _ G ids ; message ESC \.
inline std::string reply(const std::string& ids_and_message) { return "\x1b_G" + ids_and_message + "\x1b\\"; }

// An RGBA PNG of one IHDR, one IDAT (no row filters) and IEND.
inline std::string rgbaPng(uint32_t width, uint32_t height, const std::string& pixels) {
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  auto chunk = [&](const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size());
    return be32(static_cast<uint32_t>(data.size())) + body + be32(crc);
  };
  std::string rows;
  for (uint32_t y = 0; y < height; ++y) rows += '\0' + pixels.substr(size_t{y} * width * 4, size_t{width} * 4);
  const std::string header = be32(width) + be32(height) + std::string("\x08\x06\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlibCompress(rows)) +
         chunk("IEND", "");
}

// Decodes exactly what rgbaPng writes, as a host's decoder hook would.
inline bool decodeRgbaPng(void*, const TvtAllocator* allocator, const uint8_t* data, size_t len,
                          TvtDecodedImage* out) {
  auto be32 = [&](size_t at) {
    return (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) | (uint32_t{data[at + 2]} << 8) |
           uint32_t{data[at + 3]};
  };
  if (len < 33) return false;
  const uint32_t width = be32(16), height = be32(20);
  const size_t idat_len = be32(33);
  if (len < 41 + idat_len) return false;
  std::string rows((size_t{width} * 4 + 1) * height, '\0');
  uLongf rows_len = rows.size();
  if (uncompress(reinterpret_cast<Bytef*>(rows.data()), &rows_len, data + 41, idat_len) != Z_OK) return false;
  const Allocator host(allocator);
  out->width = width;
  out->height = height;
  out->data_len = uint64_t{width} * height * 4;
  out->data = static_cast<uint8_t*>(host.alloc(out->data_len, 0));
  for (uint32_t y = 0; y < height; ++y) {
    std::memcpy(out->data + size_t{y} * width * 4, rows.data() + size_t{y} * (width * 4 + 1) + 1, width * 4);
  }
  return true;
}

// A terminal of 80 x 24 cells of 10 x 20 pixels (or of no pixel size),
// with the write_pty callback recording what the program reads.
class GraphicsTerminal {
 public:
  static constexpr uint16_t kCols = 80;
  static constexpr uint16_t kRows = 24;

  explicit GraphicsTerminal(const TvtAllocator* allocator = nullptr, bool pixel_size = true) {
    EXPECT_EQ(tvt_terminal_new(allocator, &term_, TvtTerminalOptions{kCols, kRows, 10000}), TVT_SUCCESS);
    set(TVT_TERMINAL_OPT_USERDATA, &pty_);
    set(TVT_TERMINAL_OPT_WRITE_PTY, reinterpret_cast<const void*>(&recordPty));
    if (pixel_size) {
      EXPECT_EQ(tvt_terminal_resize(term_, kCols, kRows, 10, 20), TVT_SUCCESS);
    }
  }
  ~GraphicsTerminal() { tvt_terminal_free(term_); }
  GraphicsTerminal(const GraphicsTerminal&) = delete;
  GraphicsTerminal& operator=(const GraphicsTerminal&) = delete;

  void write(const std::string& bytes) {
    tvt_terminal_vt_write(term_, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // What the program reads back after writing bytes.
  std::string answer(const std::string& bytes) {
    pty_.clear();
    write(bytes);
    return pty_;
  }
  void set(TvtTerminalOption option, const void* value) { EXPECT_EQ(tvt_terminal_set(term_, option, value), TVT_SUCCESS); }
  void setU64(TvtTerminalOption option, uint64_t value) { set(option, &value); }
  void allow(TvtTerminalOption medium) {
    const bool on = true;
    set(medium, &on);
  }

  Terminal& terminal() { return TerminalHandle::from(term_)->terminal(); }
  kitty::ImageStorage& images() { return terminal().screen().images(); }
  const Cursor& cursor() { return terminal().screen().cursor(); }
  const kitty::Image* image(uint32_t id) { return images().findImage(id); }
  // Placements as (image id, pin column, pin row in the active area);
  // virtual placements have the row -1.
  struct Shown {
    kitty::PlacementKey key;
    int x, y;
    uint32_t columns, rows;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  std::vector<Shown> placements() {
    std::vector<Shown> shown;
    PageList& pages = terminal().screen().pages();
    images().placements().forEach([&](const kitty::ImageStorage::PlacementMap::Entry& e) {
      int x = -1, y = -1;
      if (e.value.pin) {
        const auto point = pages.pointFromPin(PointTag::Active, e.value.pin->pin());
        x = point ? point->x : -2;
        y = point ? static_cast<int>(point->y) : -2;
      }
      shown.push_back({e.key, x, y, e.value.columns, e.value.rows});
    });
    return shown;
  }

 private:
  static void recordPty(TvtTerminal*, void* u, const uint8_t* bytes, uint64_t len) {
    static_cast<std::string*>(u)->append(reinterpret_cast<const char*>(bytes), len);
  }

  TvtTerminal* term_ = nullptr;
  std::string pty_;
};

// Installs the PNG decoder hook for the lifetime of the object.
struct PngDecoderHook {
  PngDecoderHook() { tvt_sys_set(TVT_SYS_OPT_DECODE_PNG, reinterpret_cast<const void*>(&decodeRgbaPng)); }
  ~PngDecoderHook() { tvt_sys_set(TVT_SYS_OPT_DECODE_PNG, nullptr); }
};

}  // namespace tvt::testing
