/*
 * Checks that ServedAssets unpacks brotli-compressed table entries and hands out their original
 * bytes as GBytes. Each test compresses texts, builds an EmbeddedAsset table over them and asks
 * for entries by reference. Repeated requests share one buffer, and a damaged entry or one outside
 * the table gives null without harming a good one.
 */
#include "shell/served_assets.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/tests/support/brotli_text.h"

namespace shell {
namespace {

using testing::brotli_compress;

std::string text_of(GBytes* bytes) {
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  return std::string(data, size);
}

const std::string kDocument = "<!doctype html><title>Tolmo</title><div id=\"app\"></div>";
const std::string kScript = std::string(200'000, 'x') + "console.log('end');";

TEST(ServedAssets, HandsOutEachAssetsOriginalBytesSharedBetweenRequests) {
  const std::string document = brotli_compress(kDocument);
  const std::string script = brotli_compress(kScript);
  // The entries point into the compressed strings, which must outlive the table and served; the
  // two sizes are the compressed and the original length.
  const EmbeddedAsset table[] = {
      {"/index.html", "text/html", reinterpret_cast<const unsigned char*>(document.data()), document.size(),
       kDocument.size()},
      {"/assets/index.js", "text/javascript", reinterpret_cast<const unsigned char*>(script.data()), script.size(),
       kScript.size()},
  };
  const ServedAssets served(table);
  for (const auto& [asset, expected] : {std::pair{&table[0], &kDocument}, std::pair{&table[1], &kScript}}) {
    GBytes* first = served.bytes_of(*asset);
    GBytes* second = served.bytes_of(*asset);
    ASSERT_NE(first, nullptr) << asset->path;
    ASSERT_NE(second, nullptr) << asset->path;
    EXPECT_EQ(text_of(first), *expected) << asset->path;
    // The second request is given the first one's bytes, not a fresh copy.
    EXPECT_EQ(g_bytes_get_data(first, nullptr), g_bytes_get_data(second, nullptr)) << asset->path;
    // Each bytes_of call gave a reference of its own, so each is released.
    g_bytes_unref(first);
    g_bytes_unref(second);
  }
}

TEST(ServedAssets, GivesNothingForADamagedAssetOrOneOutsideTheTable) {
  const std::string document = brotli_compress(kDocument);
  // Half a brotli stream has no proper end, so it cannot be unpacked to the stated size.
  const std::string cut = document.substr(0, document.size() / 2);
  const EmbeddedAsset table[] = {
      {"/index.html", "text/html", reinterpret_cast<const unsigned char*>(document.data()), document.size(),
       kDocument.size()},
      {"/cut.html", "text/html", reinterpret_cast<const unsigned char*>(cut.data()), cut.size(), kDocument.size()},
  };
  // A copy with equal fields but another address: an entry belongs to the table by where it lies,
  // not by what it holds.
  const EmbeddedAsset outside = table[0];
  const ServedAssets served(table);
  EXPECT_EQ(served.bytes_of(table[1]), nullptr);
  EXPECT_EQ(served.bytes_of(outside), nullptr);
  GBytes* good = served.bytes_of(table[0]);
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(text_of(good), kDocument);
  g_bytes_unref(good);
}

}  // namespace
}  // namespace shell
