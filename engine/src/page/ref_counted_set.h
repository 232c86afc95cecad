// A reference-counted hash set living in page memory: values are interned
// under small ids (1 .. next id - 1) and cells hold those ids. Robin-hood
// linear probing over a power-of-two bucket table of 16-bit ids; items are
// indexed by id. Items whose count dropped to 0 ("dead") stay in the table
// until trimmed from the end of the id range, taken over by an insertion,
// dropped when the page is cloned, or dropped by compaction in place.
//
// Traits supply:
//   Value, Context, kItemSize
//   uint64_t hash(const Value&, const Context&)
//   bool eql(const uint8_t* base, const Value& stored, const Value& probe, const Context&)
//   void release(uint8_t* base, const Value&, const Context&)  // drop storage the value owns
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>

#include "page/expected.h"
#include "page/offset.h"
#include "page/page_error.h"

namespace tvt {

struct SetItemMeta {
  uint16_t bucket;  // kNoBucket when not in the table
  uint16_t probe;   // distance from the home bucket
  uint16_t refs;
};

// The item stride is fixed by the page layout, so items are padded to it.
template <typename V, size_t Size>
struct SetItem {
  V value;
  SetItemMeta meta;
  uint8_t reserved[Size - sizeof(V) - sizeof(SetItemMeta)];
};

struct SetLayout {
  uint64_t bucket_count = 0;
  uint64_t items_capacity = 0;  // item slots including the unused slot 0
  uint64_t table_size = 0;
  uint64_t size = 0;

  static constexpr SetLayout of(uint64_t requested, uint64_t table_align, uint64_t item_size) {
    const uint64_t buckets = ceilPowerOfTwo(requested);
    const uint64_t items = buckets * 13 / 16;
    const uint64_t table = buckets == 0 ? 0 : alignUp(2 * buckets, table_align);
    return {buckets, items, table, table + items * item_size};
  }
};

template <typename Traits>
class RefCountedSet {
 public:
  using SetTraits = Traits;
  using Value = typename Traits::Value;
  using Context = typename Traits::Context;
  using Item = SetItem<Value, Traits::kItemSize>;

  static constexpr uint16_t kNoBucket = 0xFFFF;
  static constexpr uint16_t kMaxProbe = 31;

  RefCountedSet() = default;
  // Lays the set out at offset in a zeroed page.
  static RefCountedSet init(uint8_t* base, uint32_t offset, const SetLayout& layout) {
    RefCountedSet set;
    set.items_capacity_ = layout.items_capacity;
    set.bucket_count_ = layout.bucket_count;
    set.mask_ = static_cast<uint16_t>(layout.bucket_count == 0 ? 0 : layout.bucket_count - 1);
    set.table_offset_ = offset;
    set.items_offset_ = offset + static_cast<uint32_t>(layout.table_size);
    std::memset(base + offset, 0, 2 * layout.bucket_count);
    for (uint64_t id = 0; id < layout.items_capacity; ++id) clearItem(set.mutableItem(base, id));
    return set;
  }

  // One more reference on value; its id.
  Expected<uint16_t, SetError> add(uint8_t* base, const Value& value, const Context& ctx) {
    trim(base, ctx);
    // Hashed once: the lookup and the insertion both probe from it.
    const uint64_t hash = Traits::hash(value, ctx);
    if (const std::optional<uint16_t> found = lookupHashed(base, value, hash, ctx)) {
      ++mutableItem(base, *found).meta.refs;
      Traits::release(base, value, ctx);
      return *found;
    }
    // With no item at the longest probe every insertion fits: robin-hood
    // insertion carries no item more than one bucket farther from home than
    // the farthest item already in the table.
    if (probe_counts_[kMaxProbe] != 0) return fail(SetError::OutOfMemory);
    if (next_id_ < items_capacity_) {
      const uint16_t id = insert(base, value, hash, next_id_, ctx);
      mutableItem(base, id).meta.refs = 1;
      ++living_;
      if (id == next_id_) ++next_id_;
      return id;
    }
    if (living_ < items_capacity_ * 9 / 10) return fail(SetError::NeedsRehash);
    return fail(SetError::OutOfMemory);
  }

  // Like add, preferring id (used when copying cells from another page).
  // Nothing when value now has id, else the id it got instead.
  Expected<std::optional<uint16_t>, SetError> addWithId(uint8_t* base, const Value& value, uint16_t id,
                                                       const Context& ctx) {
    if (id != 0 && id < next_id_) {
      Item& preferred = mutableItem(base, id);
      if (preferred.meta.refs == 0) return reviveId(base, value, id, ctx);
      if (Traits::eql(base, preferred.value, value, ctx)) {
        ++preferred.meta.refs;
        Traits::release(base, value, ctx);
        return std::optional<uint16_t>{};
      }
    }
    const Expected<uint16_t, SetError> added = add(base, value, ctx);
    if (!added) return fail(added.error());
    return std::optional<uint16_t>{*added};
  }

  // Id of a living item equal to value.
  std::optional<uint16_t> lookup(const uint8_t* base, const Value& value, const Context& ctx) const {
    return lookupHashed(base, value, Traits::hash(value, ctx), ctx);
  }

  const Value& get(const uint8_t* base, uint16_t id) const { return item(base, id).value; }

  void use(uint8_t* base, uint16_t id) { use(base, id, 1); }
  // count more references (count > 0).
  void use(uint8_t* base, uint16_t id, uint16_t count) {
    uint16_t& refs = mutableItem(base, id).meta.refs;
    if (refs == 0) ++living_;
    refs = static_cast<uint16_t>(refs + count);
  }

  void release(uint8_t* base, uint16_t id) {
    SetItemMeta& meta = mutableItem(base, id).meta;
    assert(meta.refs > 0);
    if (--meta.refs == 0) --living_;
  }

  // Compaction in place, in two steps so the owner can rewrite the ids it
  // holds in between: planCompaction gives every living item its new id
  // (1 .. living, in the order of the old ids), compactedId reads it for an
  // old id, and finishCompaction moves the living items to their new ids,
  // drops the dead ones and rebuilds the table. Nothing else may touch the
  // set between the two.
  void planCompaction(uint8_t* base) {
    uint16_t next = 1;
    for (uint16_t id = 1; id < next_id_; ++id) {
      Item& it = mutableItem(base, id);
      setPlannedId(it, it.meta.refs == 0 ? 0 : next++);
    }
  }
  uint16_t compactedId(const uint8_t* base, uint16_t id) const {
    uint16_t planned;
    std::memcpy(&planned, item(base, id).reserved, sizeof planned);
    return planned;
  }
  void finishCompaction(uint8_t* base, const Context& ctx) {
    uint16_t kept = 0;
    for (uint16_t id = 1; id < next_id_; ++id) {
      Item& it = mutableItem(base, id);
      if (it.meta.refs == 0) {
        if (it.meta.bucket != kNoBucket) Traits::release(base, it.value, ctx);
        continue;
      }
      ++kept;
      if (kept != id) std::memcpy(static_cast<void*>(&mutableItem(base, kept)), &it, sizeof(Item));
    }
    for (uint64_t id = kept + 1u; id < next_id_; ++id) clearItem(mutableItem(base, id));
    std::memset(table(base), 0, 2 * bucket_count_);
    std::fill(std::begin(probe_counts_), std::end(probe_counts_), uint16_t{0});
    longest_probe_ = 0;
    for (uint16_t id = 1; id <= kept; ++id) {
      Item& it = mutableItem(base, id);
      const Value value = it.value;
      const uint16_t refs = it.meta.refs;
      // The mask is unchanged, so the old place tells the home bucket
      // without hashing again.
      const uint64_t home = static_cast<uint16_t>(it.meta.bucket - it.meta.probe) & mask_;
      insert(base, value, home, id, ctx);
      it.meta.refs = refs;
      setPlannedId(it, 0);
    }
    next_id_ = static_cast<uint16_t>(kept + 1);
  }

  uint16_t refCount(const uint8_t* base, uint16_t id) const { return item(base, id).meta.refs; }
  const Item& item(const uint8_t* base, uint64_t id) const {
    return reinterpret_cast<const Item*>(base + items_offset_)[id];
  }
  uint16_t bucketId(const uint8_t* base, uint64_t bucket) const { return table(base)[bucket]; }

  uint64_t living() const { return living_; }
  uint64_t itemsCapacity() const { return items_capacity_; }
  uint64_t bucketCount() const { return bucket_count_; }
  uint16_t nextId() const { return next_id_; }
  uint16_t longestProbe() const { return longest_probe_; }
  uint16_t probeCount(uint16_t length) const { return probe_counts_[length]; }
  uint32_t tableOffset() const { return table_offset_; }
  uint32_t itemsOffset() const { return items_offset_; }
  uint16_t homeBucket(uint64_t hash) const { return static_cast<uint16_t>(hash & mask_); }

 private:
  std::optional<uint16_t> lookupHashed(const uint8_t* base, const Value& value, uint64_t hash,
                                       const Context& ctx) const {
    if (bucket_count_ == 0) return std::nullopt;
    for (uint64_t i = 0; i <= longest_probe_; ++i) {
      const uint16_t id = table(base)[(hash + i) & mask_];
      if (id == 0) return std::nullopt;
      const Item& candidate = item(base, id);
      if (candidate.meta.probe < i) return std::nullopt;
      if (candidate.meta.probe == i && candidate.meta.refs != 0 &&
          Traits::eql(base, candidate.value, value, ctx)) {
        return id;
      }
    }
    return std::nullopt;
  }

  Item& mutableItem(uint8_t* base, uint64_t id) {
    return reinterpret_cast<Item*>(base + items_offset_)[id];
  }
  uint16_t* table(uint8_t* base) { return reinterpret_cast<uint16_t*>(base + table_offset_); }
  const uint16_t* table(const uint8_t* base) const {
    return reinterpret_cast<const uint16_t*>(base + table_offset_);
  }

  static void setPlannedId(Item& it, uint16_t id) {
    static_assert(sizeof(it.reserved) >= sizeof(uint16_t), "compaction keeps the new id in the padding");
    std::memcpy(it.reserved, &id, sizeof id);
  }

  static void clearItem(Item& it) {
    std::memset(static_cast<void*>(&it), 0, sizeof(Item));
    it.meta.bucket = kNoBucket;
  }

  // Dead ids at the end of the id range are given back.
  void trim(uint8_t* base, const Context& ctx) {
    while (next_id_ > 1 && mutableItem(base, next_id_ - 1).meta.refs == 0) {
      --next_id_;
      deleteItem(base, next_id_, ctx);
    }
  }

  Expected<std::optional<uint16_t>, SetError> reviveId(uint8_t* base, const Value& value, uint16_t id,
                                                      const Context& ctx) {
    if (probe_counts_[kMaxProbe] != 0) return fail(SetError::OutOfMemory);
    deleteItem(base, id, ctx);
    uint16_t result;
    const uint64_t hash = Traits::hash(value, ctx);
    if (const std::optional<uint16_t> found = lookupHashed(base, value, hash, ctx)) {
      result = *found;
      Traits::release(base, value, ctx);
    } else {
      result = insert(base, value, hash, id, ctx);
    }
    use(base, result);
    if (result == id) return std::optional<uint16_t>{};
    return std::optional<uint16_t>{result};
  }

  struct Carried {
    uint16_t id;
    uint16_t probe;
    uint16_t refs;
    bool is_new;
  };

  void place(uint8_t* base, const Carried& carried, uint16_t bucket, uint16_t& new_bucket,
             uint16_t& new_probe) {
    table(base)[bucket] = carried.id;
    ++probe_counts_[carried.probe];
    longest_probe_ = std::max(longest_probe_, carried.probe);
    if (carried.is_new) {
      new_bucket = bucket;
      new_probe = carried.probe;
      return;
    }
    SetItemMeta& meta = mutableItem(base, carried.id).meta;
    meta.bucket = bucket;
    meta.probe = carried.probe;
  }

  // Robin-hood insertion of value as id; a dead item met on the way is
  // replaced, and the new value takes its id when that is lower.
  uint16_t insert(uint8_t* base, const Value& value, uint64_t hash, uint16_t id, const Context& ctx) {
    Carried carried{id, 0, 0, true};
    uint16_t result = id;
    uint16_t new_bucket = kNoBucket;
    uint16_t new_probe = 0;
    for (uint64_t step = 0; step < bucket_count_; ++step, ++hash) {
      const uint16_t bucket = static_cast<uint16_t>(hash & mask_);
      const uint16_t resident = table(base)[bucket];
      if (resident == 0) {
        place(base, carried, bucket, new_bucket, new_probe);
        break;
      }
      Item& current = mutableItem(base, resident);
      // A dead item is taken over only when that keeps probe lengths
      // non-decreasing along the run; one farther from home than the carried
      // item still shields the items after it from early lookup exits.
      if (current.meta.refs == 0 && current.meta.probe <= carried.probe) {
        --probe_counts_[current.meta.probe];
        Traits::release(base, current.value, ctx);
        clearItem(current);
        result = std::min(result, resident);
        place(base, carried, bucket, new_bucket, new_probe);
        break;
      }
      if (current.meta.probe < carried.probe ||
          (current.meta.probe == carried.probe && current.meta.refs < carried.refs)) {
        const Carried displaced{resident, static_cast<uint16_t>(current.meta.probe + 1), current.meta.refs,
                                false};
        --probe_counts_[current.meta.probe];
        place(base, carried, bucket, new_bucket, new_probe);
        carried = displaced;
      } else {
        ++carried.probe;
      }
    }
    assert(new_bucket != kNoBucket);
    table(base)[new_bucket] = result;
    Item& fresh = mutableItem(base, result);
    fresh.value = value;
    fresh.meta = SetItemMeta{new_bucket, new_probe, 0};
    return result;
  }

  // Removes id from the table (backward-shift deletion) and clears its item.
  void deleteItem(uint8_t* base, uint16_t id, const Context& ctx) {
    Item& gone = mutableItem(base, id);
    if (gone.meta.bucket == kNoBucket) return;
    uint16_t bucket = gone.meta.bucket;
    --probe_counts_[gone.meta.probe];
    Traits::release(base, gone.value, ctx);
    clearItem(gone);
    table(base)[bucket] = 0;
    for (;;) {
      const uint16_t next = static_cast<uint16_t>((bucket + 1) & mask_);
      const uint16_t shifted = table(base)[next];
      if (shifted == 0) break;
      SetItemMeta& meta = mutableItem(base, shifted).meta;
      if (meta.probe == 0) break;
      table(base)[bucket] = shifted;
      table(base)[next] = 0;
      meta.bucket = bucket;
      --probe_counts_[meta.probe];
      --meta.probe;
      ++probe_counts_[meta.probe];
      bucket = next;
    }
    while (longest_probe_ > 0 && probe_counts_[longest_probe_] == 0) --longest_probe_;
  }

  uint64_t living_ = 0;
  uint64_t items_capacity_ = 0;
  uint64_t bucket_count_ = 0;
  uint16_t mask_ = 0;
  uint32_t table_offset_ = 0;
  uint32_t items_offset_ = 0;
  uint16_t longest_probe_ = 0;
  uint16_t probe_counts_[kMaxProbe + 1] = {};
  uint16_t next_id_ = 1;
};

}  // namespace tvt
