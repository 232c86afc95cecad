#pragma once

// A secret-like text made for one test, and a look through the process's
// heap and other writable mappings for what is left of it. The text is kept
// inverted, so that looking for it leaves no clear copy of its own.

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>
#include <string>
#include <vector>

namespace ssh::testing {

class MemoryTrace {
 public:
  static constexpr std::size_t LENGTH = 48;
  // glibc keeps its free-list links in the first 16 bytes of a freed block;
  // the rest of a block freed unwiped still holds the text.
  static constexpr std::size_t LOOKED_FOR_FROM = 16;

  MemoryTrace() {
    static constexpr char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof ALPHABET - 2);
    for (std::size_t i = 0; i < LENGTH; ++i) inverted_.push_back(static_cast<std::uint8_t>(~ALPHABET[pick(random)]));
  }

  // Writes the text into `target` without a temporary copy.
  void write_into(std::string& target) const {
    target.clear();
    target.reserve(LENGTH);
    for (std::uint8_t b : inverted_) target.push_back(static_cast<char>(~b));
  }

  // Whether the tail of the text is anywhere in writable memory.
  bool present() {
    bool found = false;
    find_writable_regions();
    for (const Region& region : regions_) {
      found = region_holds(region);
      if (found) break;
    }
    // The next look must not find what this one read.
    explicit_bzero(chunk_.data(), chunk_.size());
    return found;
  }

 private:
  struct Region {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
  };
  static constexpr std::size_t CHUNK = 1 << 20;

  // Every writable mapping but the threads' stacks: the main one, and those
  // that start right above a guard page. A register that held the secret
  // once is saved there by lazy symbol binding, whatever the heap holds.
  // Nothing is allocated while looking: a freed block that still holds the
  // text would otherwise be handed out again and overwritten by the look.
  void find_writable_regions() {
    regions_.clear();
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    std::size_t length = 0;
    for (ssize_t n = 0; length < maps_.size() && (n = ::read(fd, maps_.data() + length, maps_.size() - length)) > 0;) {
      length += static_cast<std::size_t>(n);
    }
    ::close(fd);
    Region previous;
    bool previous_is_guard = false;
    for (std::size_t at = 0; at < length && regions_.size() < regions_.capacity();) {
      const char* line = maps_.data() + at;
      const char* end = static_cast<const char*>(std::memchr(line, '\n', length - at));
      if (end == nullptr) end = maps_.data() + length;
      at = static_cast<std::size_t>(end - maps_.data()) + 1;
      char* cursor = nullptr;
      const Region region{std::strtoul(line, &cursor, 16), std::strtoul(cursor + 1, &cursor, 16)};
      const char* perms = cursor + 1;
      const std::string_view text(line, static_cast<std::size_t>(end - line));
      const bool above_guard = previous_is_guard && previous.end == region.start;
      previous = region;
      previous_is_guard = std::string_view(perms, 3) == "---";
      if (std::string_view(perms, 2) != "rw" || above_guard) continue;
      if (text.find("[stack]") != std::string_view::npos || text.find("[vvar") != std::string_view::npos) continue;
      regions_.push_back(region);
    }
  }

  // Read through /proc/self/mem: a region that goes meanwhile reads as an
  // error instead of faulting.
  bool region_holds(const Region& region) {
    const std::size_t tail = LENGTH - LOOKED_FOR_FROM;
    const int fd = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool found = false;
    for (std::uintptr_t at = region.start; at < region.end && !found;) {
      const std::size_t want = std::min<std::uintptr_t>(CHUNK, region.end - at);
      const ssize_t n = ::pread(fd, chunk_.data(), want, static_cast<off_t>(at));
      if (n <= 0) break;
      found = chunk_holds(static_cast<std::size_t>(n));
      // Chunks overlap by the tail, so that no occurrence falls between two.
      at += static_cast<std::size_t>(n) > tail ? static_cast<std::size_t>(n) - tail : static_cast<std::size_t>(n);
    }
    ::close(fd);
    return found;
  }

  bool chunk_holds(std::size_t size) const {
    const std::size_t tail = LENGTH - LOOKED_FOR_FROM;
    const auto first = static_cast<std::uint8_t>(~inverted_[LOOKED_FOR_FROM]);
    for (std::size_t i = 0; i + tail <= size; ++i) {
      if (chunk_[i] != first) continue;
      std::size_t k = 1;
      while (k < tail && chunk_[i + k] == static_cast<std::uint8_t>(~inverted_[LOOKED_FOR_FROM + k])) ++k;
      if (k == tail) return true;
    }
    return false;
  }

  std::vector<std::uint8_t> inverted_;
  std::vector<std::uint8_t> chunk_ = std::vector<std::uint8_t>(CHUNK);
  std::vector<char> maps_ = std::vector<char>(4 << 20);
  std::vector<Region> regions_ = [] {
    std::vector<Region> regions;
    regions.reserve(1 << 16);
    return regions;
  }();
};

}  // namespace ssh::testing
