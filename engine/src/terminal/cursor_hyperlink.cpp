/*
 * Builds and frees the cursor's link, copying the caller's bytes into buffers the link owns.
 * create fills a fresh or retired link through copyBytes, which allocates only when a buffer is
 * too small.
 */
#include "terminal/cursor_hyperlink.h"

#include <cstring>

namespace tvt {

namespace {
// bytes may lie in out's own buffer (a link started again from itself).
bool copyBytes(const Allocator& allocator, std::span<const uint8_t> bytes, HeapBytes& out) {
  if (out.capacity >= bytes.size()) {
    if (!bytes.empty()) std::memmove(out.data, bytes.data(), bytes.size());
    out.len = bytes.size();
    return true;
  }
  // Allocate before freeing: bytes may point into the old buffer, and a failure must leave out
  // unchanged.
  auto* data = static_cast<uint8_t*>(allocator.alloc(bytes.size(), 0));
  if (!data) return false;
  std::memcpy(data, bytes.data(), bytes.size());
  allocator.free(out.data, out.capacity, 0);
  out = {data, bytes.size(), bytes.size()};
  return true;
}
}  // namespace

CursorHyperlink* CursorHyperlink::create(const Allocator& allocator, std::span<const uint8_t> uri,
                                         const std::span<const uint8_t>* explicit_id, uint32_t implicit_id,
                                         CursorHyperlink* reuse) {
  CursorHyperlink* link = reuse ? reuse : allocator.create<CursorHyperlink>();
  if (!link) return nullptr;
  link->explicit_id = explicit_id != nullptr;
  link->implicit_id = implicit_id;
  // A reused link may still hold its predecessor's id; only the length is cleared, so the buffer
  // stays usable.
  link->id.len = 0;
  if (!copyBytes(allocator, uri, link->uri) || (explicit_id && !copyBytes(allocator, *explicit_id, link->id))) {
    // This frees reuse too, so the caller must drop its pointer after a null result.
    destroy(allocator, link);
    return nullptr;
  }
  return link;
}

void CursorHyperlink::destroy(const Allocator& allocator, CursorHyperlink* link) {
  if (!link) return;
  allocator.free(link->uri.data, link->uri.capacity, 0);
  allocator.free(link->id.data, link->id.capacity, 0);
  allocator.destroy(link);
}

}  // namespace tvt
