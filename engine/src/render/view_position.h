// The position both snapshot views keep: an index into count entries and
// whether it names one yet.
#pragma once

#include <cstdint>

namespace tvt::render {

class ViewPosition {
 public:
  // count entries, before the first.
  void reset(uint16_t count) {
    count_ = count;
    index_ = 0;
    has_current_ = false;
  }
  // To the first entry, or the one after the current; false (position
  // unchanged) past the end.
  bool next() {
    const uint32_t index = has_current_ ? uint32_t{index_} + 1 : 0;
    if (index >= count_) return false;
    index_ = static_cast<uint16_t>(index);
    has_current_ = true;
    return true;
  }
  bool select(uint16_t index) {
    if (index >= count_) return false;
    index_ = index;
    has_current_ = true;
    return true;
  }
  bool hasCurrent() const { return has_current_; }
  uint16_t index() const { return index_; }

 private:
  uint16_t count_ = 0;
  uint16_t index_ = 0;
  bool has_current_ = false;
};

}  // namespace tvt::render
