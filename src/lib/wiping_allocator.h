#pragma once

#include <sodium.h>

#include <cstddef>
#include <memory>
#include <string>

namespace lib {

// An allocator that wipes what it hands back, so that secret bytes do not
// linger in freed memory.
template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) {}
  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) {
    sodium_memzero(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const {
    return true;
  }
};

// Text that holds a secret, such as the boot key's hexadecimal form. Only
// text longer than the string's inline buffer (15 bytes) lives in
// allocated memory and is wiped; a key's text always is.
using SecretString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

}  // namespace lib
