/*
 * Asks tvt_build_info for one key at a time and compares the answers with fixed version, feature
 * and optimize values. The type behind the out pointer depends on the key: TvtString, uint64_t,
 * bool or int32_t. Out variables start with values that differ from the expected ones, so a call
 * that reports success without writing is caught.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "tvt/build_info.h"
#include "tvt/types.h"

namespace {

std::string_view view(const TvtString& s) {
  return std::string_view(reinterpret_cast<const char*>(s.ptr), s.len);
}

TvtString stringInfo(TvtBuildInfo key) {
  TvtString out{nullptr, 99};
  EXPECT_EQ(tvt_build_info(key, &out), TVT_SUCCESS);
  return out;
}

TEST(BuildInfo, VersionTexts) {
  struct Case {
    TvtBuildInfo key;
    std::string_view text;
  };
  for (const Case& c : {Case{TVT_BUILD_INFO_VERSION_STRING, "0.1.0-dev"},
                        Case{TVT_BUILD_INFO_VERSION_PRE, "dev"},
                        Case{TVT_BUILD_INFO_VERSION_BUILD, ""}}) {
    TvtString s = stringInfo(c.key);
    EXPECT_NE(s.ptr, nullptr) << c.key;
    EXPECT_EQ(view(s), c.text) << c.key;
  }
}

TEST(BuildInfo, VersionNumbers) {
  struct Case {
    TvtBuildInfo key;
    uint64_t value;
  };
  for (const Case& c : {Case{TVT_BUILD_INFO_VERSION_MAJOR, 0}, Case{TVT_BUILD_INFO_VERSION_MINOR, 1},
                        Case{TVT_BUILD_INFO_VERSION_PATCH, 0}}) {
    uint64_t out = 77;
    EXPECT_EQ(tvt_build_info(c.key, &out), TVT_SUCCESS);
    EXPECT_EQ(out, c.value) << c.key;
  }
}

TEST(BuildInfo, FeaturesAndOptimizeMode) {
  struct Case {
    TvtBuildInfo key;
    bool value;
  };
  for (const Case& c : {Case{TVT_BUILD_INFO_SIMD, true}, Case{TVT_BUILD_INFO_KITTY_GRAPHICS, true},
                        Case{TVT_BUILD_INFO_TMUX_CONTROL_MODE, false}}) {
    bool out = !c.value;
    EXPECT_EQ(tvt_build_info(c.key, &out), TVT_SUCCESS);
    EXPECT_EQ(out, c.value) << c.key;
  }
  int32_t mode = -1;
  EXPECT_EQ(tvt_build_info(TVT_BUILD_INFO_OPTIMIZE, &mode), TVT_SUCCESS);
  EXPECT_EQ(mode, 3);
}

TEST(BuildInfo, InvalidKeysAndNullOutAreRefused) {
  uint64_t out = 5;
  for (int key : {0, 11, -1, 1000}) {
    EXPECT_EQ(tvt_build_info(static_cast<TvtBuildInfo>(key), &out), TVT_INVALID_VALUE) << key;
  }
  // Still the initial 5: none of the four refused calls may write to out.
  EXPECT_EQ(out, 5u);
  // The key is a valid one here, so the refusal can only come from the null pointer.
  EXPECT_EQ(tvt_build_info(TVT_BUILD_INFO_VERSION_MAJOR, nullptr), TVT_INVALID_VALUE);
}

}  // namespace
