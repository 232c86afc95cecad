// Page memory for tests: a zeroed, page-aligned block laid out for a capacity.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "page/page.h"
#include "page/page_verify.h"
#include "sys/allocator.h"

namespace tvt::testing {

// Owns the block that page points into. Copying is disabled because two owners would free the same
// block.
class PageBuffer {
 public:
  // Passing 0 for rows_in_use puts every row of the capacity in use.
  explicit PageBuffer(const Capacity& capacity, uint16_t rows_in_use = 0) {
    len_ = Page::layout(capacity).total_size;
    memory_ = static_cast<uint8_t*>(allocator_.alloc(len_, alignLog2(kPageAlignment)));
    // Zeroing has to come before init, which writes the rows' cell offsets into the block.
    std::memset(memory_, 0, len_);
    page = Page::init(memory_, len_, capacity);
    page.size.rows = rows_in_use ? rows_in_use : capacity.rows;
  }
  ~PageBuffer() { allocator_.free(memory_, len_, alignLog2(kPageAlignment)); }
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  // A copy of this object still refers to the buffer's memory and must not outlive it.
  Page page;

 private:
  Allocator allocator_;
  uint8_t* memory_ = nullptr;
  size_t len_ = 0;
};

// Returns text so that a failed comparison with "ok" prints the fault and its place.
inline std::string verifyText(const Page& page) {
  const std::optional<PageFaultReport> fault = verifyPage(page);
  if (!fault) return "ok";
  return std::string(faultName(fault->fault)) + " row=" + std::to_string(fault->row) +
         " col=" + std::to_string(fault->col) + " id=" + std::to_string(fault->id);
}

inline Style rgbStyle(uint8_t r, uint8_t g, uint8_t b) {
  Style style;
  style.fg_color = StyleColor::fromRgb({r, g, b});
  return style;
}

// Different indexes give unequal styles, which therefore take separate ids.
inline Style paletteStyle(uint8_t index) {
  Style style;
  style.fg_color = StyleColor::index(index);
  return style;
}

// Copies text into the page's string chunks.
inline PageString pageString(Page& page, std::string_view text) {
  const std::optional<PageString> s = storeString(
      page.memory, page.string_alloc, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  // EXPECT, since ASSERT cannot be used in a function that returns a value. The test fails but
  // continues with an empty string.
  EXPECT_TRUE(s.has_value()) << "string chunks exhausted";
  return s.value_or(PageString{});
}

// The view points into page memory and is valid only while the string's chunks are.
inline std::string_view textOf(const Page& page, const PageString& s) {
  return {reinterpret_cast<const char*>(s.offset.ptr(page.memory)), s.len};
}

}  // namespace tvt::testing
