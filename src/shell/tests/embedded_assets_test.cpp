/*
 * Checks that assets and their script hashes are found by exact path, and that stored Brotli data
 * yields the original bytes or nothing. The tables are built in the tests around one small
 * compressed document.
 */
#include "shell/embedded_assets.h"

#include <gtest/gtest.h>

#include "shell/tests/support/brotli_text.h"

namespace shell {
namespace {

using testing::brotli_compress;

const std::string kDocument = "<!doctype html><title>Tolmo</title><div id=\"app\"></div>";
// Must stay below kDocument: objects in one source file are initialized in the order of their
// definitions. The asset entries below point into this string's bytes.
const std::string kStored = brotli_compress(kDocument);

TEST(AssetBox, FindsOnlyPathsInTheTable) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(kStored.data());
  const EmbeddedAsset assets[] = {{"/index.html", "text/html", bytes, kStored.size(), kDocument.size()}};
  const char* const hashes[] = {"'sha256-abc='"};
  const ScriptHashEntry table[] = {{"/index.html", hashes, 1}};
  const AssetBox box({assets, table});
  ASSERT_NE(box.find("/index.html"), nullptr);
  // Paths are compared as they stand: a shortened name finds nothing, and /../index.html is not
  // first reduced to /index.html.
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

  // The stored data is whole here and only the stated size is one byte too large; the mismatch
  // alone must be refused.
  const EmbeddedAsset wrong_size{"/index.html", "text/html", bytes, kStored.size(), kDocument.size() + 1};
  EXPECT_FALSE(decompress_asset(wrong_size));
  // The reverse case: the stated size is right, but half of the stored data is cut off.
  const EmbeddedAsset truncated{"/index.html", "text/html", bytes, kStored.size() / 2, kDocument.size()};
  EXPECT_FALSE(decompress_asset(truncated));
}

}  // namespace
}  // namespace shell
