// The byte sink the formatter writes into: a buffer, its capacity and a fill
// count. Writes that fit are copied straight in; the others go to the sink's
// drain, which for a caller buffer fails, for the counting sink counts and
// discards, and for the allocating sink grows the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "formatter/format_error.h"
#include "page/expected.h"
#include "sys/allocator.h"

namespace tvt {

class Sink {
 public:
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  Expected<void, FormatError> write(std::string_view bytes) {
    if (bytes.size() <= capacity_ - len_) {
      if (!bytes.empty()) std::memcpy(buf_ + len_, bytes.data(), bytes.size());
      len_ += bytes.size();
      return {};
    }
    return drain_(*this, bytes);
  }
  Expected<void, FormatError> writeByte(uint8_t byte) {
    if (len_ < capacity_) {
      buf_[len_++] = byte;
      return {};
    }
    const char c = static_cast<char>(byte);
    return drain_(*this, std::string_view(&c, 1));
  }
  Expected<void, FormatError> writeDecimal(uint64_t value);

  // Bytes in the buffer.
  size_t length() const { return len_; }
  // Free space a caller may fill in place, then count with commit.
  std::span<uint8_t> room() { return {buf_ + len_, capacity_ - len_}; }
  void commit(size_t n) { len_ += n; }

 protected:
  // Takes bytes that do not fit into the free space. A plain function
  // rather than a virtual one: the engine is built without RTTI, and code
  // built with it and the sanitizers' vptr check would look for type
  // information the engine does not emit.
  using Drain = Expected<void, FormatError> (*)(Sink& sink, std::string_view bytes);

  Sink(uint8_t* buf, size_t capacity, Drain drain) : buf_(buf), capacity_(buf ? capacity : 0), drain_(drain) {}
  ~Sink() = default;

  uint8_t* buf_;
  size_t capacity_;
  size_t len_ = 0;

 private:
  Drain drain_;
};

// The caller's buffer: a write that does not fit fails.
class BufferSink final : public Sink {
 public:
  BufferSink(uint8_t* buf, size_t capacity) : Sink(buf, capacity, refuse) {}

 private:
  static Expected<void, FormatError> refuse(Sink&, std::string_view) { return fail(FormatError::OutOfSpace); }
};

// Keeps nothing and counts everything.
class CountingSink final : public Sink {
 public:
  CountingSink() : Sink(nullptr, 0, count) {}
  size_t counted() const { return counted_; }

 private:
  static Expected<void, FormatError> count(Sink& sink, std::string_view bytes) {
    static_cast<CountingSink&>(sink).counted_ += bytes.size();
    return {};
  }

  size_t counted_ = 0;
};

// A buffer that grows through an allocator (byte alignment, so the host can
// release it with tvt_free). Whatever it holds is released with the sink
// unless take() handed it out.
class GrowingSink final : public Sink {
 public:
  explicit GrowingSink(const Allocator& allocator) : Sink(nullptr, 0, grow), allocator_(allocator) {}
  ~GrowingSink() { allocator_.free(buf_, capacity_, 0); }

  struct Output {
    uint8_t* ptr;
    size_t len;
  };
  // The buffer shrunk to exactly the output; the sink is empty afterwards.
  // An empty output hands out a placeholder pointer that must not be read.
  Expected<Output, FormatError> take();

 private:
  static Expected<void, FormatError> grow(Sink& sink, std::string_view bytes);
  bool reallocate(size_t new_capacity);

  Allocator allocator_;
};

}  // namespace tvt
