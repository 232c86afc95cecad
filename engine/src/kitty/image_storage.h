// The kitty graphics images of one screen, their placements and the byte
// budget that bounds them. Placements hold tracked pins of the screen's page
// list; the storage releases a placement's pin whenever it removes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kitty/hash_map.h"
#include "kitty/image.h"
#include "kitty/image_delete.h"
#include "kitty/placement.h"
#include "page/expected.h"
#include "page/pin.h"
#include "page/point.h"
#include "sys/allocator.h"

namespace tvt {
class PageList;
}

namespace tvt::kitty {

struct LoadingImage;

enum class StorageError : uint8_t { OutOfMemory };

struct ImageIdHash {
  uint64_t operator()(uint32_t id) const;
};
struct PlacementKeyHash {
  uint64_t operator()(const PlacementKey& key) const;
};

// Loading permissions of the media a transmission may name.
namespace media {
inline constexpr uint8_t kFile = 1 << 0;
inline constexpr uint8_t kTemporaryFile = 1 << 1;
inline constexpr uint8_t kSharedMemory = 1 << 2;
}  // namespace media

// The screen's state a delete selector reads: the page list the pins live
// in, the terminal's geometry and the cursor's cell.
struct DeleteTarget {
  PageList& pages;
  CellGeometry geometry;
  Pin cursor;
};

class ImageStorage {
 public:
  using ImageMap = HashMap<uint32_t, Image, ImageIdHash>;
  using PlacementMap = HashMap<PlacementKey, Placement, PlacementKeyHash>;

  static constexpr uint64_t kDefaultLimit = 320'000'000;
  static constexpr uint32_t kFirstImplicitId = 2'147'483'647;
  // Placements a screen keeps at most: each holds a tracked pin that every
  // page-list change walks, and program output alone creates them.
  static constexpr size_t kMaxPlacements = 4096;

  explicit ImageStorage(const Allocator& allocator);
  ~ImageStorage();
  ImageStorage(const ImageStorage&) = delete;
  ImageStorage& operator=(const ImageStorage&) = delete;

  // Frees everything; placement pins go back to pages.
  void deinit(PageList& pages);

  Expected<void, StorageError> setLimit(PageList& pages, uint64_t limit);
  // Takes ownership of image.data whatever the outcome.
  Expected<void, StorageError> addImage(PageList& pages, const Image& image);
  // Frees more than required bytes when it can; false when it could not.
  Expected<bool, StorageError> evictImages(PageList& pages, uint64_t required);
  void deleteIfUnused(uint32_t image_id);
  Placement* findPlacement(const PlacementKey& key) { return placements_.find(key); }
  const Image* findImage(uint32_t id) const { return images_.find(id); }
  // The most recently transmitted image with this number, if any.
  const Image* newestImage(uint32_t number) const;

  // The image of an unfinished chunked transfer, if one is open.
  LoadingImage* loading() { return loading_; }
  // Keeps the transfer open until its last chunk; false when out of memory
  // (the caller still owns the data then).
  bool keepLoading(const LoadingImage& loading);
  // Ends the open transfer and hands it to the caller.
  LoadingImage takeLoading();

  // Removes placements (and with delete_data, images) by selector.
  // The protocol's delete action (`delete` is taken by the language).
  void deleteSelected(const DeleteTarget& target, const DeleteCommand& command);
  void deleteByImage(PageList& pages, uint32_t image_id, uint32_t placement_id, bool delete_data);
  void deleteIntersectingCell(const DeleteTarget& target, Point point, bool delete_data);
  void deleteIntersectingCellZ(const DeleteTarget& target, Point point, int32_t z, bool delete_data);

  ImageMap& images() { return images_; }
  const ImageMap& images() const { return images_; }
  PlacementMap& placements() { return placements_; }
  const PlacementMap& placements() const { return placements_; }

  uint64_t totalBytes() const { return total_bytes_; }
  uint64_t totalLimit() const { return total_limit_; }
  bool enabled() const { return total_limit_ != 0; }
  uint32_t nextImageId() { return next_image_id_++; }
  uint32_t nextInternalPlacementId() { return next_internal_placement_id_++; }
  bool dirty = false;
  uint8_t media = 0;

 private:
  bool imageUsed(uint32_t image_id) const;
  void freeImageData(Image& image);
  // Releases the placement's pin and drops it; with delete_data, its image
  // too when nothing else shows it.
  template <typename Pred>
  void removePlacements(PageList& pages, bool delete_data, Pred&& pred);
  void removeNewest(PageList& pages, uint32_t number, uint32_t placement_id, bool delete_data);
  void deleteAll(PageList& pages, bool delete_data);
  void deleteRange(PageList& pages, const DeleteCommand& command);
  void deleteColumn(const DeleteTarget& target, const DeleteCommand& command);
  void deleteRow(const DeleteTarget& target, const DeleteCommand& command);
  void deleteCells(const DeleteTarget& target, Point point, std::optional<int32_t> z, bool delete_data);
  void freeLoading();

  Allocator allocator_;
  ImageMap images_;
  PlacementMap placements_;
  LoadingImage* loading_ = nullptr;
  uint64_t total_bytes_ = 0;
  uint64_t total_limit_ = kDefaultLimit;
  uint32_t next_image_id_ = kFirstImplicitId;
  uint32_t next_internal_placement_id_ = 0;
};

}  // namespace tvt::kitty
