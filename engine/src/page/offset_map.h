// Open-addressing map from a cell's page offset to a value, living in page
// memory: a 16-byte header, one metadata byte per slot, the keys, the values.
// Linear probing; deleted slots are tombstones reused by later insertions.
//
// Linear probing degrades sharply as the table fills, and tombstones fill it
// as much as entries do. So the map takes entries only up to three quarters
// of its slots (it reports itself full beyond, and the page grows), and keeps
// entries and tombstones together below seven eighths: an insertion that
// would cross that line first rehashes the table in place, which drops every
// tombstone and so reclaims at least an eighth of the slots.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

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

  // Entries the map takes before it is full.
  static constexpr uint64_t maxEntries(uint64_t slots) { return slots * 3 / 4; }
  // Slots that entries and tombstones may take together.
  static constexpr uint64_t maxOccupied(uint64_t slots) { return slots * 7 / 8; }
  // The smallest power-of-two slot count that takes entries.
  static constexpr uint64_t slotsFor(uint64_t entries) { return ceilPowerOfTwo(ceilDiv(entries * 4, 3)); }

  static constexpr OffsetMapLayout layoutFor(uint64_t entries) {
    return OffsetMapLayout::of(slotsFor(entries), sizeof(V), alignof(V));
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
  uint32_t tombstones() const { return tombstones_; }
  // No new key fits; existing keys can still be updated or removed.
  bool full(const uint8_t* base) const { return count(base) >= maxEntries(capacity(base)); }

  V* get(uint8_t* base, uint32_t key) const {
    const int64_t slot = find(base, key);
    return slot < 0 ? nullptr : &values(base)[slot];
  }
  const V* get(const uint8_t* base, uint32_t key) const {
    const int64_t slot = find(base, key);
    return slot < 0 ? nullptr : &values(base)[slot];
  }

  struct Entry {
    V* value;  // null only when the key is new and the map is full
    bool found;
  };
  // The key's entry, created (value unset) when missing. Creating one may
  // rehash the table, which moves other entries: pointers to values taken
  // before do not survive it.
  Entry getOrPut(uint8_t* base, uint32_t key) {
    if (capacity(base) == 0) return {nullptr, false};
    Probe probe = probeFor(base, key);
    if (probe.found) return {&values(base)[probe.slot], true};
    if (full(base)) return {nullptr, false};
    OffsetMapHeader& head = header(base);
    const bool reuses_tombstone = probe.slot != kNoSlot && base[metadata_ + probe.slot] == kDeleted;
    if (!reuses_tombstone && head.used + tombstones_ + 1 > maxOccupied(head.slot_count)) {
      rehashInPlace(base);
      probe = probeFor(base, key);
    }
    if (probe.slot == kNoSlot) return {nullptr, false};
    if (base[metadata_ + probe.slot] == kDeleted) --tombstones_;
    base[metadata_ + probe.slot] = probe.tag;
    keys(base)[probe.slot] = key;
    ++head.used;
    return {&values(base)[probe.slot], false};
  }

  // The entry of a key the map does not hold, created (value unset) where
  // getOrPut would create it, without comparing keys; null when the map is
  // full. May rehash, as getOrPut.
  V* putNew(uint8_t* base, uint32_t key) {
    assert(find(base, key) < 0);
    OffsetMapHeader& head = header(base);
    const uint32_t slots = head.slot_count;
    if (head.used >= maxEntries(slots)) return nullptr;
    uint8_t* meta = base + metadata_;
    const uint64_t hash = hashKey(key);
    uint32_t slot = firstOpenSlot(meta, slots, hash);
    if (meta[slot] == kDeleted) {
      --tombstones_;
    } else if (head.used + tombstones_ + 1 > maxOccupied(slots)) {
      rehashInPlace(base);
      slot = firstOpenSlot(meta, slots, hash);
    }
    meta[slot] = tagOf(hash);
    keys(base)[slot] = key;
    ++head.used;
    return &values(base)[slot];
  }

  bool remove(uint8_t* base, uint32_t key) { return take(base, key).has_value(); }

  // Removes the key's entry and gives its value; none when there is none.
  std::optional<V> take(uint8_t* base, uint32_t key) {
    const int64_t slot = find(base, key);
    if (slot < 0) return std::nullopt;
    const V value = values(base)[slot];
    base[metadata_ + slot] = kDeleted;
    --header(base).used;
    ++tombstones_;
    return value;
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
  static uint64_t hashKey(uint32_t key) { return wyhashU32(key); }
  static uint8_t tagOf(uint64_t hash) { return kUsedBit | static_cast<uint8_t>(hash >> 57); }

  static constexpr uint32_t kNoSlot = UINT32_MAX;
  struct Probe {
    uint32_t slot;  // the entry, else where the key would go (kNoSlot: nowhere)
    uint8_t tag;
    bool found;
  };
  // Walks from the key's home slot to the first free slot: the key's entry,
  // or the first tombstone passed, or that free slot. The occupancy bound
  // leaves a free slot, so the walk is short; it never passes every slot.
  Probe probeFor(const uint8_t* base, uint32_t key) const {
    const OffsetMapHeader& head = header(base);
    const uint32_t slots = head.slot_count;
    const uint8_t* meta = base + metadata_;
    const uint32_t* slot_keys = reinterpret_cast<const uint32_t*>(meta + head.keys_offset);
    const uint64_t hash = hashKey(key);
    const uint8_t tag = tagOf(hash);
    uint32_t reuse = kNoSlot;
    uint32_t slot = static_cast<uint32_t>(hash & (slots - 1));
    for (uint32_t step = 0; step < slots; ++step, slot = (slot + 1) & (slots - 1)) {
      const uint8_t byte = meta[slot];
      if (byte == kFree) return {reuse == kNoSlot ? slot : reuse, tag, false};
      if (byte == kDeleted) {
        if (reuse == kNoSlot) reuse = slot;
      } else if (byte == tag && slot_keys[slot] == key) {
        return {slot, tag, true};
      }
    }
    return {reuse, tag, false};
  }

  // The first free or deleted slot from the hash's home. The occupancy bound
  // leaves one.
  static uint32_t firstOpenSlot(const uint8_t* meta, uint32_t slots, uint64_t hash) {
    uint32_t slot = static_cast<uint32_t>(hash & (slots - 1));
    while (meta[slot] & kUsedBit) slot = (slot + 1) & (slots - 1);
    return slot;
  }

  int64_t find(const uint8_t* base, uint32_t key) const {
    if (count(base) == 0) return -1;
    const Probe probe = probeFor(base, key);
    return probe.found ? static_cast<int64_t>(probe.slot) : -1;
  }

  // Drops every tombstone without other memory: entries are marked pending
  // (the deleted byte serves as the mark while no tombstone is left), then
  // each goes to the first slot from its home that holds no placed entry,
  // trading places with a pending entry found there. A placed entry never
  // moves again, so every slot between an entry's home and its slot stays
  // taken and lookups find it.
  void rehashInPlace(uint8_t* base) {
    constexpr uint8_t kPending = kDeleted;
    uint8_t* meta = base + metadata_;
    const uint32_t slots = capacity(base);
    const uint32_t mask = slots - 1;
    for (uint32_t slot = 0; slot < slots; ++slot) meta[slot] = (meta[slot] & kUsedBit) ? kPending : kFree;
    for (uint32_t slot = 0; slot < slots; ++slot) {
      while (meta[slot] == kPending) {
        const uint64_t hash = hashKey(keys(base)[slot]);
        uint32_t target = static_cast<uint32_t>(hash & mask);
        while (meta[target] & kUsedBit) target = (target + 1) & mask;
        if (target != slot) {
          std::swap(keys(base)[slot], keys(base)[target]);
          std::swap(values(base)[slot], values(base)[target]);
          meta[slot] = meta[target];  // free, or pending: its entry is now here
        }
        meta[target] = tagOf(hash);
      }
    }
    tombstones_ = 0;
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
  uint32_t tombstones_ = 0;
};

}  // namespace tvt
