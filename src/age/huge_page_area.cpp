#include "age/huge_page_area.h"

#include <sodium.h>
#include <sys/mman.h>

#include <system_error>
#include <utility>

namespace age {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::uintptr_t kSmallPage = 4096;
// Below this a fill is over before a thread has started.
constexpr std::size_t kWorthAThread = std::size_t{16} << 20;

std::size_t round_up(std::size_t size) { return (size + kHugePage - 1) & ~(kHugePage - 1); }

thread_local std::span<std::uint8_t> lent_memory;

}  // namespace

LentMemory::LentMemory(std::span<std::uint8_t> memory) { lent_memory = memory; }

LentMemory::~LentMemory() { lent_memory = {}; }

std::optional<HugePageArea> HugePageArea::map(std::size_t size) {
  if (size == 0 || size > SIZE_MAX - 2 * kHugePage) return std::nullopt;
  if (lent_memory.size() >= size) {
    // Used once: the lender fills it next.
    return HugePageArea(std::exchange(lent_memory, {}).data(), size, true);
  }
  const std::size_t length = round_up(size);
  // One huge page more than needed, so an aligned start lies inside; the
  // slack on either side goes back at once.
  const std::size_t reserved = length + kHugePage;
  void* mapped = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return std::nullopt;
  auto* const base = static_cast<std::uint8_t*>(mapped);
  const auto start = reinterpret_cast<std::uintptr_t>(base);
  auto* const aligned = base + (round_up(start) - start);
  if (aligned != base) ::munmap(base, static_cast<std::size_t>(aligned - base));
  const std::size_t tail = static_cast<std::size_t>(base + reserved - (aligned + length));
  if (tail != 0) ::munmap(aligned + length, tail);
  // Only advice: a kernel without huge pages or core-dump control says no,
  // and the area works all the same. A small area stays in small pages, so
  // a quick derivation does not clear 2 MiB for a few kilobytes.
  if (size >= kHugePage) (void)::madvise(aligned, length, MADV_HUGEPAGE);
  (void)::madvise(aligned, length, MADV_DONTDUMP);
  return HugePageArea(aligned, length, false);
}

void advise_huge_pages(std::uint8_t* data, std::size_t size) {
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  if (size < 2 * kHugePage || start > UINTPTR_MAX - size) return;
  const std::uintptr_t first = round_up(start);
  const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
  if (end > first) (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

HugePageArea::HugePageArea(HugePageArea&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)), lent_(other.lent_) {}

HugePageArea::~HugePageArea() {
  if (data_ == nullptr) return;
  // Lent memory stays with its owner, so what was derived in it must go;
  // a mapping goes back to the kernel, which clears it before reuse.
  if (lent_) {
    sodium_memzero(data_, size_);
  } else {
    ::munmap(data_, size_);
  }
}

FaultInBehind::FaultInBehind(std::uint8_t* data, std::size_t size) {
  if (size < kWorthAThread) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kSmallPage - 1) & ~(kSmallPage - 1);
  const std::uintptr_t end = (start + size) & ~(kSmallPage - 1);
  try {
    thread_ = std::thread([this, first, end] { run(first, end); });
  } catch (const std::system_error&) {
    // No thread: the caller's first touches fault the pages in.
  }
}

FaultInBehind::~FaultInBehind() {
  stop_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}

void FaultInBehind::run(std::uintptr_t first, std::uintptr_t end) {
  std::uintptr_t step_end = end;
  while (step_end > first && !stop_.load(std::memory_order_relaxed)) {
    // Steps end on huge-page boundaries, so each covers whole huge pages.
    const std::uintptr_t below = (step_end - 1) & ~std::uintptr_t{kHugePage - 1};
    const std::uintptr_t step_start = below > first ? below : first;
    // Pages already present (the caller's) cost only the walk over them.
    if (::madvise(reinterpret_cast<void*>(step_start), step_end - step_start, MADV_POPULATE_WRITE) != 0) return;
    step_end = step_start;
  }
}

}  // namespace age
