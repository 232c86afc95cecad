// Requests of the xterm colour operations (OSC 4, 5, 10..19, 104, 110..119)
// and the segmented list that holds them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "color/rgb.h"
#include "sys/allocator.h"

namespace tvt::osc {

// Which OSC number produced a colour operation. osc_105 is never produced.
enum class ColorOperationSource : uint8_t {
  osc_4, osc_5,
  osc_10, osc_11, osc_12, osc_13, osc_14, osc_15, osc_16, osc_17, osc_18, osc_19,
  osc_104, osc_105,
  osc_110, osc_111, osc_112, osc_113, osc_114, osc_115, osc_116, osc_117, osc_118, osc_119,
};

struct ColorTarget {
  enum class Kind : uint8_t { palette = 0, special = 1, dynamic = 2 };
  Kind kind;
  uint8_t number;

  friend bool operator==(const ColorTarget&, const ColorTarget&) = default;
};

struct ColorRequest {
  enum class Kind : uint8_t { set = 0, query = 1, reset = 2, reset_palette = 3 };
  Kind kind;
  ColorTarget target;  // unused by reset_palette
  color::Rgb color;    // only for set

  friend bool operator==(const ColorRequest&, const ColorRequest&) = default;
};

// Two requests inline, then blocks of 4, 8, 16, ... so that a request never
// moves once appended. Owned through the parser's allocator; free() releases
// every block.
class ColorRequestList {
 public:
  static constexpr size_t kInline = 2;
  static constexpr size_t kMaxBlocks = 48;

  // False when memory runs out (or the parser has no allocator).
  bool append(const Allocator* allocator, const ColorRequest& request);
  void free(const Allocator* allocator);

  size_t size() const { return len_; }
  size_t dynamicSegments() const { return blocks_; }
  const ColorRequest& operator[](size_t index) const;

 private:
  static size_t blockCapacity(size_t block) { return kInline << (block + 1); }

  ColorRequest inline_[kInline] = {};
  ColorRequest* blocks_data_[kMaxBlocks] = {};
  size_t blocks_ = 0;
  size_t len_ = 0;
};

}  // namespace tvt::osc
