/*
 * Fills a table of shared byte buffers on a thread of its own; readers wait on one future for the
 * whole table.
 */
#include "shell/served_assets.h"

#include <string>

namespace shell {
namespace {

GBytes* served_bytes(const EmbeddedAsset& asset) {
  auto decompressed = decompress_asset(asset);
  if (!decompressed) return nullptr;
  auto* body = new std::string(std::move(*decompressed));
  // The buffer points into the string without a copy, and the string is deleted with the last
  // reference, which may come after this object is gone.
  return g_bytes_new_with_free_func(body->data(), body->size(),
                                    [](gpointer s) { delete static_cast<std::string*>(s); }, body);
}

}  // namespace

ServedAssets::ServedAssets(std::span<const EmbeddedAsset> assets)
    : served_(std::async(std::launch::async, [assets] {
        Table table;
        // Keyed by address, so a copy of an entry is not found.
        for (const EmbeddedAsset& asset : assets) table.emplace(&asset, served_bytes(asset));
        return table;
      })) {}

ServedAssets::~ServedAssets() {
  // Waits for the thread to finish, then drops only the table's own references.
  for (const auto& [asset, bytes] : served_.get()) {
    if (bytes) g_bytes_unref(bytes);
  }
}

GBytes* ServedAssets::bytes_of(const EmbeddedAsset& asset) const {
  const Table& table = served_.get();
  const auto found = table.find(&asset);
  if (found == table.end() || !found->second) return nullptr;
  return g_bytes_ref(found->second);
}

}  // namespace shell
