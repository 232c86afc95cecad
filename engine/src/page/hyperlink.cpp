/*
 * Stores, compares, copies and frees the strings of hyperlinks kept in page memory. A link holds
 * offsets, not pointers, so each operation needs the base of the page its strings live in, and
 * moving a link to another page means copying the strings through storeString. The string chunks
 * are taken from and returned to that page's allocator, with the chunk count worked out from the
 * string length each time.
 */
#include "page/hyperlink.h"

#include <cstring>

#include "page/page.h"
#include "page/wyhash.h"

namespace tvt {

namespace {

std::span<const uint8_t> bytesOf(const uint8_t* base, const PageString& s) { return s.view(base); }

bool sameBytes(const uint8_t* a_base, const PageString& a, const uint8_t* b_base, const PageString& b) {
  return a.len == b.len && std::memcmp(a.offset.ptr(a_base), b.offset.ptr(b_base), a.len) == 0;
}

void freeString(uint8_t* base, StringAllocator& strings, const PageString& s) {
  // len must still be the stored length: 40 bytes took two 32-byte chunks, and the same two are
  // worked out again here.
  strings.free(base, s.offset.value, StringAllocator::chunksFor(s.len));
}

}  // namespace

std::optional<PageString> storeString(uint8_t* base, StringAllocator& strings, std::span<const uint8_t> bytes) {
  // An empty string asks for 0 chunks, which takes nothing and cannot fail; freeing it later is a
  // no-op too.
  const std::optional<uint32_t> chunk = strings.alloc(base, StringAllocator::chunksFor(bytes.size()));
  if (!chunk) return std::nullopt;
  if (!bytes.empty()) std::memcpy(base + *chunk, bytes.data(), bytes.size());
  return PageString{bytes.size(), Offset<uint8_t>{*chunk}};
}

uint64_t Hyperlink::hash(const uint8_t* base) const {
  // Covers the same fields as eql and hashes string bytes rather than offsets, so equal links in
  // different pages get equal hashes.
  WyhashBuilder hasher(0);
  const uint8_t kind_byte = static_cast<uint8_t>(kind);
  hasher.update({&kind_byte, 1});
  if (kind == HyperlinkIdKind::Explicit) {
    hasher.update(bytesOf(base, explicit_id));
  } else {
    uint8_t number[4];
    std::memcpy(number, &implicit_id, 4);  // little-endian host
    hasher.update(number);
  }
  hasher.update(bytesOf(base, uri));
  return hasher.final();
}

bool Hyperlink::eql(const uint8_t* base, const Hyperlink& other, const uint8_t* other_base) const {
  if (kind != other.kind) return false;
  if (kind == HyperlinkIdKind::Explicit) {
    if (!sameBytes(base, explicit_id, other_base, other.explicit_id)) return false;
  } else if (implicit_id != other.implicit_id) {
    return false;
  }
  return sameBytes(base, uri, other_base, other.uri);
}

Expected<Hyperlink, PageError> Hyperlink::dupe(const Page& source, Page& destination) const {
  // Within one page memory the offsets stay valid, so the result shares the existing strings and
  // takes no new chunks.
  if (&source == &destination || source.memory == destination.memory) return *this;
  Hyperlink copy = *this;
  const std::optional<PageString> new_uri =
      storeString(destination.memory, destination.string_alloc, bytesOf(source.memory, uri));
  if (!new_uri) return fail(PageError::OutOfMemory);
  copy.uri = *new_uri;
  if (kind == HyperlinkIdKind::Explicit) {
    const std::optional<PageString> new_id =
        storeString(destination.memory, destination.string_alloc, bytesOf(source.memory, explicit_id));
    if (!new_id) {
      // Gives back the URI chunks already taken; the failed copy is not returned, so nobody else
      // could free them.
      freeString(destination.memory, destination.string_alloc, copy.uri);
      return fail(PageError::OutOfMemory);
    }
    copy.explicit_id = *new_id;
  }
  return copy;
}

void Hyperlink::freeStrings(uint8_t* base, StringAllocator& strings) const {
  // Only an explicit link has id chunks; for an implicit one explicit_id is unused.
  if (kind == HyperlinkIdKind::Explicit) freeString(base, strings, explicit_id);
  freeString(base, strings, uri);
}

void Hyperlink::freeStrings(Page& page) const { freeStrings(page.memory, page.string_alloc); }

}  // namespace tvt
