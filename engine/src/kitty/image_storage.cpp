/*
 * Keeps decoded images and their placements within a byte limit. total_bytes_ follows the data_len
 * of the stored images, so code that adds, replaces or evicts one has to adjust it along with the
 * map. addImage and setLimit call evictImages when the limit would be passed, and that also drops
 * the placements of an evicted image and untracks their pins. One unfinished transfer can be
 * parked with keepLoading and collected with takeLoading. deinit has to run while the page list
 * still exists, since the destructor hands no pins back.
 */
#include "kitty/image_storage.h"

#include <algorithm>

#include "kitty/loading_image.h"
#include "page/page_list.h"
#include "page/wyhash.h"
#include "sys/log.h"

namespace tvt::kitty {

namespace {
constexpr std::string_view kScope = "kitty_gfx";

struct Candidate {
  TransmitTime time;
  uint32_t id;
  bool used;
};

// Unplaced first, then older, then lower id.
bool evictsBefore(const Candidate& a, const Candidate& b) {
  if (a.used != b.used) return !a.used;
  if (a.time != b.time) return a.time < b.time;
  return a.id < b.id;
}
}  // namespace

uint64_t ImageIdHash::operator()(uint32_t id) const {
  return wyhash({reinterpret_cast<const uint8_t*>(&id), sizeof id}, 0);
}

// Hashes field by field instead of the whole struct, because padding bytes could differ between
// equal keys.
uint64_t PlacementKeyHash::operator()(const PlacementKey& key) const {
  WyhashBuilder hasher(0);
  const auto tag = static_cast<uint8_t>(key.tag);
  hasher.update({reinterpret_cast<const uint8_t*>(&key.image_id), sizeof key.image_id});
  hasher.update({&tag, 1});
  hasher.update({reinterpret_cast<const uint8_t*>(&key.placement_id), sizeof key.placement_id});
  return hasher.final();
}

ImageStorage::ImageStorage(const Allocator& allocator)
    : allocator_(allocator), images_(allocator), placements_(allocator) {}

// Placement pins belong to the page list, which deinit hands them back to;
// by now they are gone with it, so only the image data and an open
// transfer are left to free.
ImageStorage::~ImageStorage() {
  freeLoading();
  // After deinit the map is empty, so nothing is freed twice.
  images_.forEach([this](ImageMap::Entry& entry) { freeImageData(entry.value); });
}

void ImageStorage::freeLoading() {
  if (!loading_) return;
  loading_->freeData(allocator_);
  allocator_.destroy(loading_);
  loading_ = nullptr;
}

bool ImageStorage::keepLoading(const LoadingImage& loading) {
  // Overwrites loading_ without freeing it, so no transfer may be open at this point.
  loading_ = allocator_.create<LoadingImage>(loading);
  return loading_ != nullptr;
}

LoadingImage ImageStorage::takeLoading() {
  // Needs an open transfer. Only the object is destroyed, without freeData, so the caller takes
  // over the data.
  LoadingImage taken = *loading_;
  allocator_.destroy(loading_);
  loading_ = nullptr;
  return taken;
}

const Image* ImageStorage::newestImage(uint32_t number) const {
  const Image* newest = nullptr;
  images_.forEach([&](const ImageMap::Entry& entry) {
    if (entry.value.number != number) return;
    // On equal times the first one met in table order stays. The pointer leads into the map and
    // holds only until the map changes.
    if (!newest || entry.value.transmit_time > newest->transmit_time) newest = &entry.value;
  });
  return newest;
}

void ImageStorage::freeImageData(Image& image) {
  allocator_.free(image.data, image.data_len, 0);
  image.data = nullptr;
  image.data_len = 0;
}

void ImageStorage::deinit(PageList& pages) {
  freeLoading();
  images_.forEach([this](ImageMap::Entry& entry) { freeImageData(entry.value); });
  images_.release();
  placements_.forEach([&pages](const PlacementMap::Entry& entry) {
    if (entry.value.pin) pages.untrackPin(entry.value.pin);
  });
  placements_.release();
}

bool ImageStorage::imageUsed(uint32_t image_id) const {
  return placements_.any([image_id](const PlacementMap::Entry& entry) { return entry.key.image_id == image_id; });
}

Expected<void, StorageError> ImageStorage::setLimit(PageList& pages, uint64_t limit) {
  if (limit == 0) {
    deinit(pages);
    total_bytes_ = 0;
    next_image_id_ = kFirstImplicitId;
    next_internal_placement_id_ = 0;
    dirty = false;
    total_limit_ = 0;
    return {};
  }
  if (limit < total_bytes_) {
    const uint64_t required = total_bytes_ - limit;
    log::info(kScope, "evicting images to lower limit, evicting=", required);
    const auto evicted = evictImages(pages, required);
    if (!evicted) return fail(evicted.error());
    if (!*evicted) log::warn(kScope, "failed to evict enough images for required bytes");
  }
  // The new limit applies even when eviction fell short, while a failed allocation above returns
  // with the old limit kept.
  total_limit_ = limit;
  return {};
}

// Takes over image.data in every case: refuse frees it, so the caller must not use or free it
// after a failure either.
Expected<void, StorageError> ImageStorage::addImage(PageList& pages, const Image& image) {
  Image owned = image;
  auto refuse = [&] {
    freeImageData(owned);
    return fail(StorageError::OutOfMemory);
  };
  // Checked before eviction, so an image that can never fit does not push others out.
  if (owned.data_len > total_limit_) return refuse();
  if (total_bytes_ + owned.data_len > total_limit_) {
    // With 80 bytes stored, 30 new and a limit of 100, this asks for 10.
    const uint64_t required = total_bytes_ + owned.data_len - total_limit_;
    log::info(kScope, "evicting images to make space for ", required, " bytes");
    const auto evicted = evictImages(pages, required);
    if (!evicted) return refuse();
    if (!*evicted) {
      log::warn(kScope, "failed to evict enough images for required bytes");
      return refuse();
    }
  }
  // Looked up after eviction, which may have removed this very id or moved its slot. Placements of
  // a replaced image stay.
  if (Image* existing = images_.find(owned.id)) {
    total_bytes_ -= existing->data_len;
    freeImageData(*existing);
    *existing = owned;
  } else if (!images_.put(owned.id, owned)) {
    return refuse();
  }
  total_bytes_ += owned.data_len;
  dirty = true;
  return {};
}

Expected<bool, StorageError> ImageStorage::evictImages(PageList& pages, uint64_t required) {
  const size_t count = images_.size();
  // A sorted copy is needed because removing from images_ shifts its entries, which would upset a
  // walk over the map.
  Candidate* candidates = count ? allocator_.allocArray<Candidate>(count) : nullptr;
  if (count && !candidates) return fail(StorageError::OutOfMemory);
  size_t n = 0;
  images_.forEach([&](const ImageMap::Entry& entry) {
    candidates[n++] = {entry.value.transmit_time, entry.key, imageUsed(entry.key)};
  });
  std::sort(candidates, candidates + n, evictsBefore);
  uint64_t freed = 0;
  bool enough = false;
  for (size_t i = 0; i < n && !enough; ++i) {
    const uint32_t id = candidates[i].id;
    placements_.removeIf([id](const PlacementMap::Entry& entry) { return entry.key.image_id == id; },
                         [&pages](const PlacementMap::Entry& entry) {
                           if (entry.value.pin) pages.untrackPin(entry.value.pin);
                         });
    Image* image = images_.find(id);
    log::info(kScope, "evicting image id=", id, " bytes=", image->data_len);
    // Saved first, because freeImageData sets data_len to 0 and remove makes the pointer stale.
    const size_t len = image->data_len;
    total_bytes_ -= len;
    freeImageData(*image);
    images_.remove(id);
    freed += len;
    enough = freed > required;
  }
  allocator_.freeArray(candidates, count);
  return enough;
}

void ImageStorage::deleteIfUnused(uint32_t image_id) {
  if (imageUsed(image_id)) return;
  Image* image = images_.find(image_id);
  if (!image) return;
  // Has to come before freeImageData, which clears data_len.
  total_bytes_ -= image->data_len;
  freeImageData(*image);
  images_.remove(image_id);
}

}  // namespace tvt::kitty
