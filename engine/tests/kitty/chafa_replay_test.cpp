// A real client: chafa renders a PNG as kitty graphics, and its output,
// replayed into the terminal, stores one image and shows it once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "kitty/graphics_host.h"

namespace tvt::testing {
namespace {

// The control data of the first graphics command in output, as key to value.
std::map<char, std::string> firstControlData(const std::string& output) {
  std::map<char, std::string> keys;
  const size_t start = output.find("\x1b_G");
  if (start == std::string::npos) return keys;
  const size_t end = output.find_first_of(";\x1b", start + 3);
  std::string control = output.substr(start + 3, end - start - 3);
  for (size_t at = 0; at < control.size();) {
    size_t comma = control.find(',', at);
    if (comma == std::string::npos) comma = control.size();
    if (comma > at + 2 && control[at + 1] == '=') keys[control[at]] = control.substr(at + 2, comma - at - 2);
    at = comma + 1;
  }
  return keys;
}

// Runs command and gives its standard output, or fails the test.
std::string run(const std::string& command) {
  FILE* pipe = popen((command + " </dev/null").c_str(), "r");
  EXPECT_NE(pipe, nullptr) << command;
  if (!pipe) return {};
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << command << " failed (chafa comes with scripts/setup)";
  return out;
}

TEST(ChafaReplay, StoresOneImageAndOnePlacement) {
  char dir[] = "/tmp/tolmo-chafa-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/solid.png";
  const std::string colour("\x20\x80\xe0\xff", 4);
  std::string rgba;
  for (int i = 0; i < 16 * 8; ++i) rgba += colour;
  std::ofstream(path, std::ios::binary) << rgbaPng(16, 8, rgba);
  const std::string output = run("chafa -f kitty -s 8x4 '" + path + "'");
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());

  auto keys = firstControlData(output);
  ASSERT_EQ(keys['a'], "T") << output.substr(0, 80);
  ASSERT_EQ(keys['f'], "32");
  const uint32_t width = std::stoul(keys['s']);
  const uint32_t height = std::stoul(keys['v']);
  const uint32_t columns = std::stoul(keys['c']);
  const uint32_t rows = std::stoul(keys['r']);

  GraphicsTerminal t;
  EXPECT_EQ(t.answer(output), "");  // chafa names no image, so nothing is answered

  ASSERT_EQ(t.images().images().size(), 1u);
  const kitty::Image& image = *t.image(kitty::ImageStorage::kFirstImplicitId);
  EXPECT_EQ(image.width, width);
  EXPECT_EQ(image.height, height);
  EXPECT_EQ(image.format, kitty::ImageFormat::Rgba);
  ASSERT_EQ(image.data_len, size_t{width} * height * 4);
  for (size_t i = 0; i < image.data_len; i += 4) {
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(image.data + i), 3), colour.substr(0, 3)) << "pixel " << i / 4;
  }
  EXPECT_EQ(t.images().loading(), nullptr);

  const auto shown = t.placements();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].key.image_id, kitty::ImageStorage::kFirstImplicitId);
  EXPECT_EQ(shown[0].x, 0);
  EXPECT_EQ(shown[0].y, 0);
  EXPECT_EQ(shown[0].columns, columns);
  EXPECT_EQ(shown[0].rows, rows);
  // The cursor went past the image, and chafa's closing line feed below it.
  EXPECT_EQ(t.cursor().y, rows);
}

}  // namespace
}  // namespace tvt::testing
