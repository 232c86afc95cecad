#include "vt_result.h"

#include <gtest/gtest.h>

namespace {

using vt::VtError;

TEST(VtResultTest, CodesMapOntoErrors) {
  struct Case {
    TvtResult code;
    VtError expected;
  };
  const Case cases[] = {
      {TVT_OUT_OF_MEMORY, VtError::out_of_memory()},  {TVT_INVALID_VALUE, VtError::invalid_value()},
      {TVT_OUT_OF_SPACE, VtError::out_of_space(0)},   {TVT_NO_VALUE, VtError::invalid_value()},
      {-77, VtError::invalid_value()},                {5, VtError::invalid_value()},
  };
  for (const auto& c : cases) {
    const vt::VtResult<void> got = vt::check(c.code);
    ASSERT_FALSE(got.ok()) << c.code;
    EXPECT_EQ(got.error(), c.expected) << c.code;
    EXPECT_EQ(vt::value_if(c.code, 7).error(), c.expected) << c.code;
  }
  EXPECT_TRUE(vt::check(TVT_SUCCESS).ok());
  EXPECT_EQ(vt::value_if(TVT_SUCCESS, 7).value(), 7);
}

TEST(VtResultTest, OptionalGettersTurnOtherCodesIntoNoValue) {
  EXPECT_EQ(vt::optional_if(TVT_SUCCESS, 3).value(), std::optional<int>(3));
  for (TvtResult absent : {TvtResult{TVT_NO_VALUE}, TvtResult{TVT_INVALID_VALUE}, TvtResult{-9}}) {
    const auto got = vt::optional_if(absent, 3);
    ASSERT_TRUE(got.ok()) << absent;
    EXPECT_FALSE(got.value().has_value()) << absent;
  }
  EXPECT_EQ(vt::optional_if(TVT_OUT_OF_MEMORY, 3).error(), VtError::out_of_memory());
  EXPECT_EQ(vt::optional_if(TVT_OUT_OF_SPACE, 3).error().kind, VtError::Kind::OutOfSpace);
}

}  // namespace
