/*
 * Exercises the SGR parser through its C interface: loading a list, pulling attributes until none
 * is left, resetting and freeing. A small owner class frees the parser at scope end, and most
 * tests load parameters and then drain them into a vector. The later tests cover refusals, failed
 * allocations and block counts. They pass in a test allocator, which has to be declared before the
 * handle so that it is still alive when the parser is freed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/log_capture.h"
#include "support/test_allocator.h"
#include "tvt/sgr.h"

namespace {

using tvt::testing::CountingAllocator;
using tvt::testing::FailingAllocator;

// Owns a parser made with the C heap unless an allocator is given.
class SgrHandle {
 public:
  // EXPECT is used because ASSERT returns from the function and cannot stand in a constructor. If
  // creation fails, parser_ stays null, which tvt_sgr_free() accepts.
  explicit SgrHandle(const TvtAllocator* allocator = nullptr) {
    EXPECT_EQ(tvt_sgr_new(allocator, &parser_), TVT_SUCCESS);
  }
  ~SgrHandle() { tvt_sgr_free(parser_); }
  // A copy would free the same parser twice.
  SgrHandle(const SgrHandle&) = delete;
  SgrHandle& operator=(const SgrHandle&) = delete;
  TvtSgrParser* get() const { return parser_; }

 private:
  TvtSgrParser* parser_ = nullptr;
};

// Reads from the current position, not from the start, and leaves the parser exhausted. Unknown
// attributes in the result still point into the parser's list.
std::vector<TvtSgrAttribute> drain(TvtSgrParser* parser) {
  std::vector<TvtSgrAttribute> out;
  TvtSgrAttribute a;
  while (tvt_sgr_next(parser, &a)) out.push_back(a);
  return out;
}

std::vector<uint16_t> listOf(const uint16_t* ptr, size_t len) { return {ptr, ptr + len}; }

TEST(SgrCapi, DecodesColonAndSemicolonForms) {
  SgrHandle h;
  const uint16_t params[] = {38, 2, 0, 10, 20, 30, 4, 3, 48, 5, 300};
  // Character i is the separator after value i. The first five colons tie 38 to its colour up to
  // 30, and the one at index 6 ties 4 to 3.
  const char seps[] = ":::::;:;;;;";
  ASSERT_EQ(tvt_sgr_set_params(h.get(), params, seps, 11), TVT_SUCCESS);
  const auto got = drain(h.get());
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].tag, TVT_SGR_ATTR_DIRECT_COLOR_FG);
  EXPECT_EQ(got[0].value.rgb.r, 10);
  EXPECT_EQ(got[0].value.rgb.g, 20);
  EXPECT_EQ(got[0].value.rgb.b, 30);
  EXPECT_EQ(got[1].tag, TVT_SGR_ATTR_UNDERLINE);
  EXPECT_EQ(got[1].value.underline, TVT_SGR_UNDERLINE_CURLY);
  EXPECT_EQ(got[2].tag, TVT_SGR_ATTR_BG_256);
  EXPECT_EQ(got[2].value.palette, 44);
}

// The output is filled with 0xAB first, so any byte of the value area that the call left unwritten
// would show up.
TEST(SgrCapi, ValuelessAttributesHaveAZeroValueArea) {
  SgrHandle h;
  const uint16_t params[] = {1};
  ASSERT_EQ(tvt_sgr_set_params(h.get(), params, nullptr, 1), TVT_SUCCESS);
  TvtSgrAttribute a;
  std::memset(&a, 0xAB, sizeof(a));
  ASSERT_TRUE(tvt_sgr_next(h.get(), &a));
  EXPECT_EQ(a.tag, TVT_SGR_ATTR_BOLD);
  const TvtSgrAttributeValue zero{};
  EXPECT_EQ(std::memcmp(&a.value, &zero, sizeof(zero)), 0);
}

TEST(SgrCapi, UnknownPointsIntoTheParsersCopy) {
  SgrHandle h;
  std::vector<uint16_t> params = {1, 51, 3};
  ASSERT_EQ(tvt_sgr_set_params(h.get(), params.data(), nullptr, params.size()), TVT_SUCCESS);
  params.assign({9, 9, 9});  // the caller's buffer may change after loading
  const auto got = drain(h.get());
  ASSERT_EQ(got.size(), 3u);
  TvtSgrAttribute unknown = got[1];
  ASSERT_EQ(tvt_sgr_attr_kind(unknown), TVT_SGR_ATTR_UNKNOWN);
  const TvtSgrAttributeValue* value = tvt_sgr_attr_payload(&unknown);
  // The value area starts 8 bytes into the attribute, after the tag and its padding.
  EXPECT_EQ(reinterpret_cast<const char*>(value) - reinterpret_cast<const char*>(&unknown), 8);
  const uint16_t* full = nullptr;
  const uint16_t* partial = nullptr;
  // The full list holds all three values, while the partial one starts at the unknown code 51 and
  // so has two. Both must show the loaded values, not the 9s written into the caller's buffer
  // since.
  const size_t full_len = tvt_sgr_attr_full_params(&full, value->unknown);
  const size_t partial_len = tvt_sgr_attr_partial_params(&partial, value->unknown);
  EXPECT_EQ(listOf(full, full_len), (std::vector<uint16_t>{1, 51, 3}));
  EXPECT_EQ(listOf(partial, partial_len), (std::vector<uint16_t>{51, 3}));
  // With a null output pointer the call just returns the length.
  EXPECT_EQ(tvt_sgr_attr_full_params(nullptr, value->unknown), 3u);
  EXPECT_EQ(tvt_sgr_attr_partial_params(nullptr, value->unknown), 2u);
}

TEST(SgrCapi, ResetReplaysTheSameList) {
  SgrHandle h;
  const uint16_t params[] = {1, 31};
  ASSERT_EQ(tvt_sgr_set_params(h.get(), params, nullptr, 2), TVT_SUCCESS);
  const auto first = drain(h.get());
  TvtSgrAttribute untouched;
  // A marker value: once the list is exhausted, the call returns false and must not write to the
  // output.
  untouched.tag = -7;
  EXPECT_FALSE(tvt_sgr_next(h.get(), &untouched));
  EXPECT_EQ(untouched.tag, -7);
  tvt_sgr_reset(h.get());
  const auto second = drain(h.get());
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  // Field by field: the padding after the tag is never written.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(first[i].tag, second[i].tag);
    EXPECT_EQ(std::memcmp(&first[i].value, &second[i].value, sizeof(TvtSgrAttributeValue)), 0);
  }
}

// A parser that was never loaded acts like one given an empty list. A null pointer is accepted
// here because the length is 0; with length 3 it is refused.
TEST(SgrCapi, EmptyListYieldsOneUnset) {
  SgrHandle h;
  const auto fresh = drain(h.get());
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0].tag, TVT_SGR_ATTR_UNSET);
  ASSERT_EQ(tvt_sgr_set_params(h.get(), nullptr, nullptr, 0), TVT_SUCCESS);
  EXPECT_EQ(drain(h.get()).size(), 1u);
}

TEST(SgrCapi, SeparatorsForMoreThanTwentyFourParametersAreRefused) {
  tvt::testing::LogCapture log;
  SgrHandle h;
  std::vector<uint16_t> params(25, 1);
  // With the colon honoured, 4:3 would be a curly underline, so a single underline proves that the
  // marks were dropped.
  params[0] = 4;
  params[1] = 3;
  std::vector<char> seps(25, ':');
  EXPECT_EQ(tvt_sgr_set_params(h.get(), params.data(), seps.data(), 25), TVT_INVALID_VALUE);
  ASSERT_EQ(log.pieces().size(), 1u);
  EXPECT_EQ(log.pieces()[0].scope, "sgr");
  EXPECT_EQ(log.pieces()[0].level, 1u);
  EXPECT_EQ(log.joined(),
            "tvt_sgr_set_params: separators length 25 exceeds max supported length 24");
  // The parameters were installed without marks: 4 is a single underline.
  TvtSgrAttribute a;
  ASSERT_TRUE(tvt_sgr_next(h.get(), &a));
  EXPECT_EQ(a.tag, TVT_SGR_ATTR_UNDERLINE);
  EXPECT_EQ(a.value.underline, TVT_SGR_UNDERLINE_SINGLE);

  // The limit concerns separators only: the same 25 values load without them, and each yields one
  // attribute.
  EXPECT_EQ(tvt_sgr_set_params(h.get(), params.data(), nullptr, 25), TVT_SUCCESS);
  EXPECT_EQ(drain(h.get()).size(), 25u);
}

TEST(SgrCapi, NullArgumentsAreRefusedOrIgnored) {
  const uint16_t params[] = {1};
  EXPECT_EQ(tvt_sgr_set_params(nullptr, params, nullptr, 1), TVT_INVALID_VALUE);
  TvtSgrAttribute a;
  EXPECT_FALSE(tvt_sgr_next(nullptr, &a));
  tvt_sgr_reset(nullptr);
  tvt_sgr_free(nullptr);
  SgrHandle h;
  EXPECT_EQ(tvt_sgr_set_params(h.get(), nullptr, nullptr, 3), TVT_INVALID_VALUE);
}

TEST(SgrCapi, FailedCreationLeavesOutUntouched) {
  FailingAllocator alloc(1);
  // A recognisable non-null value, never dereferenced, that shows whether the failed call wrote to
  // the output pointer.
  TvtSgrParser* parser = reinterpret_cast<TvtSgrParser*>(&alloc);
  EXPECT_EQ(tvt_sgr_new(alloc.get(), &parser), TVT_OUT_OF_MEMORY);
  EXPECT_EQ(parser, reinterpret_cast<TvtSgrParser*>(&alloc));
  EXPECT_EQ(alloc.liveBlocks(), 0u);
}

// Allocation 3 is the second parameter copy: its failure keeps the old list.
TEST(SgrCapi, FailedCopyKeepsTheParserUnchanged) {
  // Allocation 1 is the parser and allocation 2 the first list. The inner scope frees the handle
  // before the block count is read.
  FailingAllocator alloc(3);
  {
    SgrHandle h(alloc.get());
    const uint16_t first[] = {1, 3};
    ASSERT_EQ(tvt_sgr_set_params(h.get(), first, nullptr, 2), TVT_SUCCESS);
    TvtSgrAttribute a;
    // Consumes the 1, so the check after the failure also shows that the read position survived,
    // not just the list.
    ASSERT_TRUE(tvt_sgr_next(h.get(), &a));
    const uint16_t second[] = {7};
    EXPECT_EQ(tvt_sgr_set_params(h.get(), second, nullptr, 1), TVT_OUT_OF_MEMORY);
    ASSERT_TRUE(tvt_sgr_next(h.get(), &a));
    EXPECT_EQ(a.tag, TVT_SGR_ATTR_ITALIC);
    // This is the fourth allocation, which succeeds. The new list replaces the old one and reading
    // starts at its first value.
    EXPECT_EQ(tvt_sgr_set_params(h.get(), second, nullptr, 1), TVT_SUCCESS);
    ASSERT_TRUE(tvt_sgr_next(h.get(), &a));
    EXPECT_EQ(a.tag, TVT_SGR_ATTR_INVERSE);
  }
  EXPECT_EQ(alloc.liveBlocks(), 0u);
  EXPECT_TRUE(alloc.misuse().empty());
}

TEST(SgrCapi, ReleasesEveryBlockThroughItsAllocator) {
  CountingAllocator alloc;
  {
    SgrHandle h(alloc.get());
    const uint16_t params[] = {38, 5, 1};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(tvt_sgr_set_params(h.get(), params, nullptr, 3), TVT_SUCCESS);
    // Three loads leave two blocks, the parser and its current list, so each load must release the
    // previous copy.
    EXPECT_EQ(alloc.liveBlocks(), 2u);
  }
  EXPECT_EQ(alloc.liveBlocks(), 0u);
  EXPECT_TRUE(alloc.misuse().empty());
}

}  // namespace
