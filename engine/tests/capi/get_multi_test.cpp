/*
 * Exercises getMulti, which pairs keys with output pointers by position and calls a getter for
 * each pair until one fails. A small local getter stands in for the real ones, so the batch rules
 * are tested without a terminal. The index output ends at the failing position, or at the count on
 * success.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "capi/get_multi.h"

namespace {

// A getter over keys 1..3 (u32 values 10, 20, 30); any other key is unknown.
TvtResult getValue(int32_t key, void* out) {
  // Returns before touching out, so a slot with a failed key keeps its old value.
  if (key < 1 || key > 3) return TVT_INVALID_VALUE;
  *static_cast<uint32_t*>(out) = static_cast<uint32_t>(key) * 10;
  return TVT_SUCCESS;
}

TvtResult multi(size_t count, const int32_t* keys, void* const* outs, size_t* out_index) {
  return tvt::capi::getMulti(count, keys, outs, out_index, getValue);
}

TEST(GetMulti, AllKeysKnown) {
  uint32_t a = 0, b = 0, c = 0;
  // Keys out of order show that position decides the output: key 3 comes first, so a gets 30.
  int32_t keys[] = {3, 1, 2};
  void* outs[] = {&a, &b, &c};
  size_t index = 99;
  EXPECT_EQ(multi(3, keys, outs, &index), TVT_SUCCESS);
  EXPECT_EQ(index, 3u);
  EXPECT_EQ(a, 30u);
  EXPECT_EQ(b, 10u);
  EXPECT_EQ(c, 20u);
}

TEST(GetMulti, StopsAtThirdKeyUnknown) {
  uint32_t values[4] = {0, 0, 7, 7};
  // Key 0 fails at index 2, so key 3 is never reached although it is valid.
  int32_t keys[] = {1, 2, 0, 3};
  void* outs[] = {&values[0], &values[1], &values[2], &values[3]};
  size_t index = 99;
  EXPECT_EQ(multi(4, keys, outs, &index), TVT_INVALID_VALUE);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(values[0], 10u);
  EXPECT_EQ(values[1], 20u);
  EXPECT_EQ(values[2], 7u);
  EXPECT_EQ(values[3], 7u);  // nothing after the failing key runs
}

TEST(GetMulti, FirstFailureIsReturnedAsItIs) {
  // A code other than TVT_INVALID_VALUE shows that the getter's own result is passed on.
  auto noValue = [](int32_t, void*) -> TvtResult { return TVT_NO_VALUE; };
  int32_t key = 1;
  uint32_t value = 0;
  void* out = &value;
  size_t index = 99;
  EXPECT_EQ(tvt::capi::getMulti(1, &key, &out, &index, noValue), TVT_NO_VALUE);
  EXPECT_EQ(index, 0u);
}

TEST(GetMulti, NullArraysAreRefused) {
  int32_t keys[] = {1};
  uint32_t value = 0;
  void* outs[] = {&value};
  size_t index = 99;
  EXPECT_EQ(multi(1, nullptr, outs, &index), TVT_INVALID_VALUE);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(multi(1, keys, nullptr, nullptr), TVT_INVALID_VALUE);
  EXPECT_EQ(value, 0u);
}

TEST(GetMulti, EmptyRequestSucceeds) {
  size_t index = 99;
  // With a count of 0, null arrays are not an error.
  EXPECT_EQ(multi(0, nullptr, nullptr, &index), TVT_SUCCESS);
  EXPECT_EQ(index, 0u);
}

TEST(GetMulti, OutIndexIsOptional) {
  int32_t keys[] = {1, 9};
  uint32_t a = 0, b = 0;
  void* outs[] = {&a, &b};
  EXPECT_EQ(multi(2, keys, outs, nullptr), TVT_INVALID_VALUE);
  EXPECT_EQ(a, 10u);
}

}  // namespace
