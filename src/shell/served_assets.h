#pragma once
// The page's files as the scheme hands them out: each decompressed once, on a
// thread of its own started with the application, so that the first page's
// requests find them ready and cost the main thread neither a decompression
// nor a copy, and every later window's page gets the same shared bytes.
#include <glib.h>

#include <future>
#include <span>
#include <unordered_map>

#include "shell/embedded_assets.h"

namespace shell {

class ServedAssets {
 public:
  // Starts decompressing every asset of `assets`; the table outlives this object.
  explicit ServedAssets(std::span<const EmbeddedAsset> assets);
  ~ServedAssets();
  ServedAssets(const ServedAssets&) = delete;
  ServedAssets& operator=(const ServedAssets&) = delete;

  // A new reference to the served bytes of `asset`, an entry of the table,
  // once its decompression is done; nullptr when its stored bytes are damaged
  // or it is not in the table.
  GBytes* bytes_of(const EmbeddedAsset& asset) const;

 private:
  using Table = std::unordered_map<const EmbeddedAsset*, GBytes*>;
  std::shared_future<Table> served_;
};

}  // namespace shell
