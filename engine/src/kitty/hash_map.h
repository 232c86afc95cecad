// An open-addressing hash map (linear probing, backward-shift removal) for
// trivially copyable keys and values, with memory from the engine allocator.
// It never allocates behind the caller's back: growth is an explicit step
// that can fail, so an insert after ensureUnused(1) cannot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "page/expected.h"
#include "sys/allocator.h"

namespace tvt::kitty {

enum class MapError : uint8_t { OutOfMemory };

template <typename K, typename V, typename Hash>
class HashMap {
  static_assert(std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>);

 public:
  struct Entry {
    K key;
    V value;
  };

  explicit HashMap(const Allocator& allocator) : allocator_(allocator) {}
  ~HashMap() { release(); }
  HashMap(const HashMap&) = delete;
  HashMap& operator=(const HashMap&) = delete;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  V* find(const K& key) {
    const size_t slot = locate(key);
    return slot == kNone ? nullptr : &slots_[slot].entry.value;
  }
  const V* find(const K& key) const { return const_cast<HashMap*>(this)->find(key); }

  // Room for count more entries without failing.
  Expected<void, MapError> ensureUnused(size_t count) {
    if ((size_ + count) * 5 <= capacity_ * 4) return {};
    size_t capacity = capacity_ ? capacity_ : 8;
    while ((size_ + count) * 5 > capacity * 4) capacity *= 2;
    return rehash(capacity);
  }

  // Inserts or overwrites. Fails only when the map cannot grow.
  Expected<V*, MapError> put(const K& key, const V& value) {
    if (V* existing = find(key)) {
      *existing = value;
      return existing;
    }
    if (auto room = ensureUnused(1); !room) return fail(room.error());
    return insertNew(key, value);
  }

  // Inserts a key known to be absent, into room made by ensureUnused.
  V* insertNew(const K& key, const V& value) {
    size_t slot = indexOf(key);
    while (slots_[slot].used) slot = (slot + 1) & (capacity_ - 1);
    slots_[slot] = Slot{{key, value}, true};
    ++size_;
    return &slots_[slot].entry.value;
  }

  bool remove(const K& key) {
    const size_t slot = locate(key);
    if (slot == kNone) return false;
    removeAt(slot);
    return true;
  }

  // Removes every entry that pred(entry) accepts and then hands a copy of it
  // to removed(entry), which may read this map but not change it.
  template <typename Pred, typename Removed>
  void removeIf(Pred&& pred, Removed&& removed) {
    // A removal shifts later entries of the probe run into the hole, so the
    // same slot is looked at again; entries only ever move to slots that
    // were not looked at yet or that held entries already looked at.
    for (size_t i = 0; i < capacity_;) {
      if (slots_[i].used && pred(static_cast<const Entry&>(slots_[i].entry))) {
        const Entry gone = slots_[i].entry;
        removeAt(i);
        removed(gone);
      } else {
        ++i;
      }
    }
  }

  template <typename Fn>
  void forEach(Fn&& fn) {
    for (size_t i = 0; i < capacity_; ++i) {
      if (slots_[i].used) fn(slots_[i].entry);
    }
  }
  template <typename Fn>
  void forEach(Fn&& fn) const {
    for (size_t i = 0; i < capacity_; ++i) {
      if (slots_[i].used) fn(static_cast<const Entry&>(slots_[i].entry));
    }
  }

  template <typename Pred>
  bool any(Pred&& pred) const {
    for (size_t i = 0; i < capacity_; ++i) {
      if (slots_[i].used && pred(static_cast<const Entry&>(slots_[i].entry))) return true;
    }
    return false;
  }

  // Drops every entry and the table.
  void release() {
    allocator_.freeArray(slots_, capacity_);
    slots_ = nullptr;
    capacity_ = 0;
    size_ = 0;
  }

 private:
  struct Slot {
    Entry entry;
    bool used;
  };
  static constexpr size_t kNone = ~size_t{0};

  size_t indexOf(const K& key) const { return static_cast<size_t>(Hash{}(key)) & (capacity_ - 1); }

  size_t locate(const K& key) const {
    if (capacity_ == 0) return kNone;
    for (size_t slot = indexOf(key);; slot = (slot + 1) & (capacity_ - 1)) {
      if (!slots_[slot].used) return kNone;
      if (slots_[slot].entry.key == key) return slot;
    }
  }

  void removeAt(size_t hole) {
    const size_t mask = capacity_ - 1;
    for (size_t next = (hole + 1) & mask; slots_[next].used; next = (next + 1) & mask) {
      const size_t home = indexOf(slots_[next].entry.key);
      // The entry may fill the hole when its home is not cyclically in (hole, next].
      const bool stays = ((next - home) & mask) < ((next - hole) & mask);
      if (stays) continue;
      slots_[hole] = slots_[next];
      hole = next;
    }
    slots_[hole].used = false;
    --size_;
  }

  Expected<void, MapError> rehash(size_t capacity) {
    Slot* fresh = allocator_.allocArray<Slot>(capacity);
    if (!fresh) return fail(MapError::OutOfMemory);
    for (size_t i = 0; i < capacity; ++i) fresh[i].used = false;
    Slot* old = slots_;
    const size_t old_capacity = capacity_;
    slots_ = fresh;
    capacity_ = capacity;
    size_ = 0;
    for (size_t i = 0; i < old_capacity; ++i) {
      if (old[i].used) insertNew(old[i].entry.key, old[i].entry.value);
    }
    allocator_.freeArray(old, old_capacity);
    return {};
  }

  Allocator allocator_;
  Slot* slots_ = nullptr;
  size_t capacity_ = 0;
  size_t size_ = 0;
};

}  // namespace tvt::kitty
