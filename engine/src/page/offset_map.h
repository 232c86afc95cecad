// Open-addressing map from a cell's page offset to a value, living in page
// memory: a 16-byte header, one metadata byte per slot, the keys, the values.
// Linear probing; deleted slots are tombstones reused by later insertions.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "page/offset.h"
#include "page/wyhash.h"

namespace tvt {

struct OffsetMapHeader {
  uint32_t values_offset;  // both relative to the metadata start
  uint32_t keys_offset;
  uint32_t slot_count;
  uint32_t used;
};
static_assert(sizeof(OffsetMapHeader) == 16);

struct OffsetMapLayout {
  uint64_t slot_count = 0;
  uint64_t keys_start = 0;    // from the start of the header
  uint64_t values_start = 0;  // from the start of the header
  uint64_t size = 0;

  static constexpr OffsetMapLayout of(uint64_t slots, uint64_t value_size, uint64_t value_align) {
    const uint64_t keys = alignUp(sizeof(OffsetMapHeader) + slots, 4);
    const uint64_t values = alignUp(keys + 4 * slots, value_align);
    return {slots, keys, values, alignUp(values + value_size * slots, 4)};
  }
};

template <typename V>
class OffsetMap {
 public:
  static constexpr uint8_t kFree = 0;
  static constexpr uint8_t kDeleted = 1;
  static constexpr uint8_t kUsedBit = 0x80;

  static constexpr OffsetMapLayout layout(uint64_t slots) {
    return OffsetMapLayout::of(slots, sizeof(V), alignof(V));
  }

  OffsetMap() = default;
  static OffsetMap init(uint8_t* base, uint32_t offset, const OffsetMapLayout& layout) {
    OffsetMapHeader header{static_cast<uint32_t>(layout.values_start - sizeof(OffsetMapHeader)),
                           static_cast<uint32_t>(layout.keys_start - sizeof(OffsetMapHeader)),
                           static_cast<uint32_t>(layout.slot_count), 0};
    std::memcpy(base + offset, &header, sizeof(header));
    std::memset(base + offset + sizeof(header), kFree, layout.slot_count);
    OffsetMap map;
    map.metadata_ = offset + static_cast<uint32_t>(sizeof(OffsetMapHeader));
    return map;
  }

  uint32_t metadataOffset() const { return metadata_; }
  uint32_t count(const uint8_t* base) const { return header(base).used; }
  uint32_t capacity(const uint8_t* base) const { return header(base).slot_count; }
  bool full(const uint8_t* base) const { return count(base) >= capacity(base); }

  V* get(uint8_t* base, uint32_t key) const {
    const int64_t slot = find(base, key);
    return slot < 0 ? nullptr : &values(base)[slot];
  }
  const V* get(const uint8_t* base, uint32_t key) const {
    const int64_t slot = find(base, key);
    return slot < 0 ? nullptr : &values(base)[slot];
  }

  struct Entry {
    V* value;  // null only when the key is new and no slot is left
    bool found;
  };
  // The key's entry, created (value unset) when missing.
  Entry getOrPut(uint8_t* base, uint32_t key) const {
    OffsetMapHeader& head = header(base);
    const uint32_t slots = head.slot_count;
    if (slots == 0) return {nullptr, false};
    const uint64_t hash = hashKey(key);
    const uint8_t tag = tagOf(hash);
    uint8_t* meta = base + metadata_;
    int64_t reuse = -1;
    uint32_t slot = static_cast<uint32_t>(hash & (slots - 1));
    for (uint32_t step = 0; step < slots; ++step, slot = (slot + 1) & (slots - 1)) {
      if (meta[slot] == kFree) {
        if (reuse < 0) reuse = slot;
        break;
      }
      if (meta[slot] == kDeleted) {
        if (reuse < 0) reuse = slot;
      } else if (meta[slot] == tag && keys(base)[slot] == key) {
        return {&values(base)[slot], true};
      }
    }
    if (reuse < 0) return {nullptr, false};
    meta[reuse] = tag;
    keys(base)[reuse] = key;
    ++head.used;
    return {&values(base)[reuse], false};
  }

  bool remove(uint8_t* base, uint32_t key) const {
    const int64_t slot = find(base, key);
    if (slot < 0) return false;
    base[metadata_ + slot] = kDeleted;
    --header(base).used;
    return true;
  }

  // Calls fn(key, value) for every entry.
  template <typename Fn>
  void forEach(const uint8_t* base, Fn&& fn) const {
    const uint8_t* meta = base + metadata_;
    for (uint32_t slot = 0; slot < capacity(base); ++slot) {
      if (meta[slot] & kUsedBit) fn(keys(base)[slot], values(base)[slot]);
    }
  }

 private:
  static uint64_t hashKey(uint32_t key) {
    uint8_t bytes[4];
    std::memcpy(bytes, &key, 4);  // little-endian host
    return wyhash(bytes, 0);
  }
  static uint8_t tagOf(uint64_t hash) { return kUsedBit | static_cast<uint8_t>(hash >> 57); }

  int64_t find(const uint8_t* base, uint32_t key) const {
    const uint32_t slots = capacity(base);
    if (slots == 0) return -1;
    const uint64_t hash = hashKey(key);
    const uint8_t tag = tagOf(hash);
    const uint8_t* meta = base + metadata_;
    uint32_t slot = static_cast<uint32_t>(hash & (slots - 1));
    for (uint32_t step = 0; step < slots; ++step, slot = (slot + 1) & (slots - 1)) {
      if (meta[slot] == kFree) return -1;
      if (meta[slot] == tag && keys(base)[slot] == key) return slot;
    }
    return -1;
  }

  OffsetMapHeader& header(uint8_t* base) const {
    return *reinterpret_cast<OffsetMapHeader*>(base + metadata_ - sizeof(OffsetMapHeader));
  }
  const OffsetMapHeader& header(const uint8_t* base) const {
    return *reinterpret_cast<const OffsetMapHeader*>(base + metadata_ - sizeof(OffsetMapHeader));
  }
  uint32_t* keys(uint8_t* base) const {
    return reinterpret_cast<uint32_t*>(base + metadata_ + header(base).keys_offset);
  }
  const uint32_t* keys(const uint8_t* base) const {
    return reinterpret_cast<const uint32_t*>(base + metadata_ + header(base).keys_offset);
  }
  V* values(uint8_t* base) const {
    return reinterpret_cast<V*>(base + metadata_ + header(base).values_offset);
  }
  const V* values(const uint8_t* base) const {
    return reinterpret_cast<const V*>(base + metadata_ + header(base).values_offset);
  }

  uint32_t metadata_ = 0;  // page offset of the metadata bytes (header + 16)
};

}  // namespace tvt
