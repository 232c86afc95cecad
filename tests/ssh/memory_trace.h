#pragma once

// A secret-like text made for one test, and a look through the process's
// heap and other writable mappings for what is left of it. The text is kept
// inverted, so that looking for it leaves no clear copy of its own.

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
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
    for (const Region& region : writable_regions()) {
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
  static std::vector<Region> writable_regions() {
    std::vector<Region> regions;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    Region previous;
    bool previous_is_guard = false;
    while (std::getline(maps, line)) {
      std::istringstream fields(line);
      std::string range, perms;
      fields >> range >> perms;
      const auto dash = range.find('-');
      const Region region{std::stoul(range.substr(0, dash), nullptr, 16),
                          std::stoul(range.substr(dash + 1), nullptr, 16)};
      const bool above_guard = previous_is_guard && previous.end == region.start;
      previous = region;
      previous_is_guard = perms.rfind("---", 0) == 0;
      if (perms.rfind("rw", 0) != 0 || above_guard) continue;
      if (line.find("[stack]") != std::string::npos || line.find("[vvar") != std::string::npos) continue;
      regions.push_back(region);
    }
    return regions;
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
};

}  // namespace ssh::testing
