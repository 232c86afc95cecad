#include "shell/embedded_assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

namespace shell {
namespace {

std::string compress(const std::string& text) {
  size_t size = BrotliEncoderMaxCompressedSize(text.size());
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

const std::string kDocument = "<!doctype html><title>Tolmo</title><div id=\"app\"></div>";
const std::string kStored = compress(kDocument);

TEST(AssetBox, FindsOnlyPathsInTheTable) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(kStored.data());
  const EmbeddedAsset assets[] = {{"/index.html", "text/html", bytes, kStored.size(), kDocument.size()}};
  const char* const hashes[] = {"'sha256-abc='"};
  const ScriptHashEntry table[] = {{"/index.html", hashes, 1}};
  const AssetBox box({assets, table});
  ASSERT_NE(box.find("/index.html"), nullptr);
  EXPECT_EQ(box.find("/index.htm"), nullptr);
  EXPECT_EQ(box.find("/../index.html"), nullptr);
  EXPECT_EQ(box.find(""), nullptr);
  EXPECT_EQ(box.script_hashes("/index.html"), std::vector<std::string>{"'sha256-abc='"});
  EXPECT_TRUE(box.script_hashes("/assets/a.js").empty());
}

TEST(DecompressAsset, ServesTheOriginalBytesAndRejectsDamage) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(kStored.data());
  const EmbeddedAsset good{"/index.html", "text/html", bytes, kStored.size(), kDocument.size()};
  EXPECT_EQ(decompress_asset(good), kDocument);

  const EmbeddedAsset wrong_size{"/index.html", "text/html", bytes, kStored.size(), kDocument.size() + 1};
  EXPECT_FALSE(decompress_asset(wrong_size));
  const EmbeddedAsset truncated{"/index.html", "text/html", bytes, kStored.size() / 2, kDocument.size()};
  EXPECT_FALSE(decompress_asset(truncated));
}

}  // namespace
}  // namespace shell
