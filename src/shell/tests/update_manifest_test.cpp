/*
 * Checks what parse_update_manifest takes from a manifest, which exact error text it gives for an
 * unusable one, and how is_newer orders versions.
 */
#include "shell/updater/update_manifest.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(UpdateManifest, ReadsThePlatformsPackage) {
  std::string error;
  // The leading "v" must be gone from version_text, and the second platform's entry must not leak
  // into the result.
  const auto r = parse_update_manifest(R"({"version": "v0.8.0", "notes": "Faster.", "pub_date": "2026-12-01T00:00:00Z",
    "platforms": {"linux-x86_64": {"url": "https://example.org/t.AppImage", "signature": "c2ln"},
                  "darwin-aarch64": {"url": "https://example.org/t.app.tar.gz", "signature": "eA=="}}})",
                                       "linux-x86_64", error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->version_text, "0.8.0");
  EXPECT_EQ(r->version.minor, 8);
  EXPECT_EQ(r->body, "Faster.");
  EXPECT_EQ(r->date, "2026-12-01T00:00:00Z");
  EXPECT_EQ(r->url, "https://example.org/t.AppImage");
  EXPECT_EQ(r->signature, "c2ln");
}

// Both a text that does not parse and valid JSON of another type count as "not a JSON object". An
// entry without a signature, or with a number as its url, gives the same error as an absent entry.
// The version is checked first, so the cases about packages need a valid one.
TEST(UpdateManifest, RefusesIncompleteManifests) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"[]", "the release manifest is not a JSON object"},
      {"{", "the release manifest is not a JSON object"},
      {R"({"platforms": {}})", "the release manifest has no valid version"},
      {R"({"version": "latest"})", "the release manifest has no valid version"},
      {R"({"version": "1.0.0"})", "the release manifest has no package for linux-x86_64"},
      {R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "https://x"}}})",
       "the release manifest has no package for linux-x86_64"},
      {R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": 5, "signature": "s"}}})",
       "the release manifest has no package for linux-x86_64"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_update_manifest(c.text, "linux-x86_64", error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(UpdateManifest, NewerComparesNumerically) {
  struct Case {
    Version a, b;
    bool newer;
  } cases[] = {
      {{0, 7, 6}, {0, 7, 5}, true}, {{0, 7, 5}, {0, 7, 5}, false}, {{0, 7, 10}, {0, 7, 9}, true},
      {{1, 0, 0}, {0, 99, 99}, true}, {{0, 6, 9}, {0, 7, 0}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_newer(c.a, c.b), c.newer) << c.a.text() << " vs " << c.b.text();
}

}  // namespace
}  // namespace shell
