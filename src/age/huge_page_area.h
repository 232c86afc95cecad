#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <thread>

namespace age {

// An anonymous mapping that starts on a 2 MiB boundary and asks the kernel
// for huge pages: a 256 MiB scrypt work area is 65,536 page faults in small
// pages and 128 in huge ones, and scrypt's random reads across it miss the
// TLB far less (a fifth of the derivation's time here). An area under 2 MiB
// stays in small pages. Kept out of core dumps, as it holds what a
// passphrase derives. Unmapped when released.
//
// Where the thread has lent memory (LentMemory) at least as large, the area
// is that memory instead, wherever it starts, and is wiped when released.
class HugePageArea {
 public:
  // nullopt when the memory cannot be had.
  static std::optional<HugePageArea> map(std::size_t size);

  HugePageArea(HugePageArea&& other) noexcept;
  HugePageArea& operator=(HugePageArea&&) = delete;
  HugePageArea(const HugePageArea&) = delete;
  HugePageArea& operator=(const HugePageArea&) = delete;
  ~HugePageArea();

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  HugePageArea(std::uint8_t* data, std::size_t size, bool lent) : data_(data), size_(size), lent_(lent) {}

  std::uint8_t* data_;
  std::size_t size_;
  bool lent_;
};

// Lends `memory`, for as long as this object lives, to the next
// HugePageArea::map on this thread that fits in it. A caller that is about
// to fill a large buffer anyway lends it to the key derivation before: the
// kernel then faults in and clears those pages once, not once for the
// derivation's area and again for the buffer. Not to be nested.
class LentMemory {
 public:
  explicit LentMemory(std::span<std::uint8_t> memory);
  ~LentMemory();
  LentMemory(const LentMemory&) = delete;
  LentMemory& operator=(const LentMemory&) = delete;
};

// Asks for huge pages under the 2 MiB-aligned part of memory the caller
// owns, which a fresh buffer of hundreds of megabytes then takes in a few
// hundred page faults instead of tens of thousands. Only advice: nothing
// changes where the kernel says no or the memory is smaller than that.
void advise_huge_pages(std::uint8_t* data, std::size_t size);

// Faults in the pages of memory the caller's thread is about to fill from
// its start, on a second thread that walks from the end toward the start.
// The kernel clears each fresh page on the thread that faults it in, and a
// 256 MiB scrypt work area is a third of a derivation's time in that
// clearing: the two threads now share it, meeting somewhere inside, and the
// caller faults in only the pages it reaches first. Nothing is written to
// the memory, so the caller's bytes are never touched. Only a speed-up: on a
// kernel that cannot populate memory, or when no thread can be started, the
// caller faults everything in itself as before. Joined when destroyed.
class FaultInBehind {
 public:
  FaultInBehind(std::uint8_t* data, std::size_t size);
  ~FaultInBehind();
  FaultInBehind(const FaultInBehind&) = delete;
  FaultInBehind& operator=(const FaultInBehind&) = delete;

 private:
  void run(std::uintptr_t first, std::uintptr_t end);

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace age
