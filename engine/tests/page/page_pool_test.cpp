#include "page/page_pool.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "page/page_layout.h"

namespace tvt {
namespace {

// Memory pages of [buffer, buffer + len) the kernel holds in memory.
size_t residentPages(const uint8_t* buffer, size_t len) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((len + page - 1) / page);
  EXPECT_EQ(mincore(const_cast<uint8_t*>(buffer), len, resident.data()), 0);
  return static_cast<size_t>(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
}

bool allZero(const uint8_t* buffer, size_t len) {
  return std::all_of(buffer, buffer + len, [](uint8_t b) { return b == 0; });
}

// A fresh scrollback relies on the kernel's zeroed memory: mapping a chunk
// and taking buffers from it writes none of them.
TEST(PagePool, TakenBuffersAreZeroedAndNothingIsWrittenForThem) {
  PagePool pool(kStandardPageSize);
  uint8_t* first = pool.take();
  uint8_t* second = pool.take();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(pool.mappings(), 1u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 4096, 0u);
  // Only before the first write: after it, a kernel that backs the chunk
  // with a huge page makes its neighbours resident too.
  EXPECT_EQ(residentPages(first, kStandardPageSize), 0u);
  EXPECT_EQ(residentPages(second, kStandardPageSize), 0u);
  first[0] = 1;
  EXPECT_TRUE(allZero(second, kStandardPageSize));
}

TEST(PagePool, GivenBuffersAreTakenAgainBeforeFreshOnes) {
  PagePool pool(kStandardPageSize);
  uint8_t* first = pool.take();
  ASSERT_NE(first, nullptr);
  pool.give(first);
  EXPECT_EQ(pool.idleBytes(), kStandardPageSize);
  EXPECT_EQ(pool.take(), first);
  EXPECT_TRUE(allZero(first, kStandardPageSize));  // the free-list link is cleared
  EXPECT_EQ(pool.idleBytes(), 0u);
}

// Reserved buffers, and as many more as the room has space for, come
// without another mapping.
TEST(PagePool, ReservedBuffersAndThoseTheRoomCoversNeedNoMapping) {
  PagePool pool(kStandardPageSize);
  const size_t covered = 10;
  ASSERT_TRUE(pool.reserve(4, covered * kStandardPageSize));
  for (size_t i = 0; i < covered; ++i) ASSERT_NE(pool.take(), nullptr) << i;
  EXPECT_EQ(pool.mappings(), 1u);
  ASSERT_NE(pool.take(), nullptr);
  EXPECT_EQ(pool.mappings(), 2u);
}

// A terminal whose output fits its first page holds only the memory pages it
// wrote, however much room the scrollback leaves for huge pages.
TEST(PagePool, TheFirstBufferHoldsOnlyWhatWasWritten) {
  PagePool pool(kStandardPageSize);
  ASSERT_TRUE(pool.reserve(4, 64 * kStandardPageSize));
  uint8_t* first = pool.take();
  ASSERT_NE(first, nullptr);
  first[0] = 1;
  EXPECT_EQ(residentPages(first, kStandardPageSize), 1u);
}

// The room is judged again when a buffer is taken: writing one the room has
// no space for makes no more memory resident than the buffer itself, though
// the chunk was mapped with room for huge pages.
TEST(PagePool, ABufferBeyondTheRoomLeftKeepsToSmallPages) {
  PagePool pool(kStandardPageSize);
  ASSERT_TRUE(pool.reserve(4, 64 * kStandardPageSize));
  ASSERT_NE(pool.take(64 * kStandardPageSize), nullptr);
  uint8_t* second = pool.take(kStandardPageSize);
  ASSERT_NE(second, nullptr);
  second[kStandardPageSize - 1] = 1;
  const size_t huge_page = size_t{2} << 20;
  const uintptr_t huge_end = (reinterpret_cast<uintptr_t>(second) / huge_page + 1) * huge_page;
  uint8_t* after = second + kStandardPageSize;
  EXPECT_EQ(residentPages(after, huge_end - reinterpret_cast<uintptr_t>(after)), 0u);
}

}  // namespace
}  // namespace tvt
