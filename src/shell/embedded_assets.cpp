/*
 * Looks up embedded page files by exact path and unpacks them with Brotli. A path with no entry
 * yields null from the lookup and an empty list of script hashes.
 */
#include "shell/embedded_assets.h"

#include <brotli/decode.h>

namespace shell {

const EmbeddedAsset* AssetBox::find(std::string_view path) const {
  for (const auto& asset : assets_.assets) {
    if (path == asset.path) return &asset;
  }
  return nullptr;
}

std::vector<std::string> AssetBox::script_hashes(std::string_view path) const {
  std::vector<std::string> out;
  for (const auto& entry : assets_.script_hashes) {
    if (path != entry.path) continue;
    for (std::size_t i = 0; i < entry.count; ++i) out.emplace_back(entry.sources[i]);
  }
  return out;
}

std::optional<std::string> decompress_asset(const EmbeddedAsset& asset) {
  std::string out(asset.served_size, '\0');
  std::size_t size = out.size();
  const auto status =
      BrotliDecoderDecompress(asset.stored_size, asset.stored, &size, reinterpret_cast<uint8_t*>(out.data()));
  // The decoder overwrites size with the bytes it produced, so a stream shorter than served_size
  // yields nothing instead of text padded with NULs.
  if (status != BROTLI_DECODER_RESULT_SUCCESS || size != asset.served_size) return std::nullopt;
  return out;
}

}  // namespace shell
