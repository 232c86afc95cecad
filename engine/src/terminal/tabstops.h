// One tab stop bit per column. The first 512 columns live inline; wider
// terminals keep the rest in a heap part.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "page/expected.h"
#include "sys/allocator.h"

namespace tvt {

enum class TabstopsError : uint8_t { OutOfMemory };

class Tabstops {
 public:
  static constexpr uint64_t kInlineColumns = 512;
  static constexpr uint16_t kInterval = 8;

  Tabstops() = default;
  ~Tabstops() { deinit(); }
  Tabstops(Tabstops&& other) noexcept { takeFrom(other); }
  Tabstops& operator=(Tabstops&& other) noexcept;
  Tabstops(const Tabstops&) = delete;
  Tabstops& operator=(const Tabstops&) = delete;

  // Stops for cols columns in the default layout. On failure nothing is
  // allocated and the result holds no columns.
  static Expected<Tabstops, TabstopsError> init(const Allocator& allocator, uint64_t cols);
  void deinit();

  uint64_t cols() const { return cols_; }
  // Columns at or beyond cols have no stop and cannot get one.
  bool get(uint64_t col) const;
  void set(uint64_t col);
  void unset(uint64_t col);
  void clearAll();
  // A stop at every multiple of 8 from 8 up to the last column below cols - 1.
  void reset();

 private:
  uint8_t* byteOf(uint64_t col);
  const uint8_t* byteOf(uint64_t col) const;
  size_t heapLen() const;
  void takeFrom(Tabstops& other);

  Allocator allocator_;
  uint64_t cols_ = 0;
  std::array<uint8_t, kInlineColumns / 8> inline_{};
  uint8_t* heap_ = nullptr;
};

}  // namespace tvt
