/*
 * Converts between FileAttrs and the protocol's attribute block: a flag word, then the groups it
 * names. Reading and writing must walk the groups in the same order, since nothing in the packet
 * marks where one begins. An optional without a value means the group was absent, so the file-type
 * tests answer false when no permissions came.
 */
#include "sftp/file_attrs.h"

#include <string>

#include "sftp/protocol.h"

namespace sftp {
namespace {

constexpr std::uint32_t kKnownFlags = kAttrSize | kAttrUidGid | kAttrPermissions | kAttrAcModTime | kAttrExtended;

// The type is one number within the masked bits, not a set of separate flags, so the masked value
// is compared whole: 0x41ED & 0xF000 is 0x4000, a directory.
bool has_file_type(const std::optional<std::uint32_t>& permissions, std::uint32_t type) {
  return permissions && (*permissions & kFileTypeMask) == type;
}

// An absent group succeeds without consuming bytes, which lets read_attrs chain the calls with ||
// and stop at the first failed read.
bool read_optional(PacketReader& reader, bool present, std::optional<std::uint32_t>& out) {
  if (!present) return true;
  std::uint32_t value = 0;
  if (!reader.u32(value)) return false;
  out = value;
  return true;
}

}  // namespace

bool FileAttrs::is_dir() const { return has_file_type(permissions, kFileTypeDirectory); }
bool FileAttrs::is_symlink() const { return has_file_type(permissions, kFileTypeSymlink); }
bool FileAttrs::is_regular() const { return has_file_type(permissions, kFileTypeRegular); }

bool read_attrs(PacketReader& reader, FileAttrs& out) {
  out = FileAttrs{};
  std::uint32_t flags = 0;
  if (!reader.u32(flags)) return false;
  if ((flags & ~kKnownFlags) != 0) {
    // Without knowing a group's size the rest of the packet cannot be read.
    reader.fail("attributes carry unknown flags " + std::to_string(flags & ~kKnownFlags));
    return false;
  }
  if (flags & kAttrSize) {
    std::uint64_t size = 0;
    if (!reader.u64(size)) return false;
    out.size = size;
  }
  if (!read_optional(reader, flags & kAttrUidGid, out.uid) || !read_optional(reader, flags & kAttrUidGid, out.gid) ||
      !read_optional(reader, flags & kAttrPermissions, out.permissions) ||
      !read_optional(reader, flags & kAttrAcModTime, out.atime) ||
      !read_optional(reader, flags & kAttrAcModTime, out.mtime)) {
    return false;
  }
  if (flags & kAttrExtended) {
    std::uint32_t count = 0;
    // Each pair is two strings with a 4-byte length each, so it takes at least 8 bytes; a count
    // that cannot fit is refused before the loop starts.
    if (!reader.u32(count) || !reader.fits(count, 8)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::string_view type;
      std::string_view data;
      if (!reader.string(type) || !reader.string(data)) return false;
    }
  }
  return true;
}

void write_attrs(PacketWriter& writer, const FileAttrs& attrs) {
  std::uint32_t flags = 0;
  if (attrs.size) flags |= kAttrSize;
  // One flag covers both ids, so a uid without a gid is not sent; the two times below follow the
  // same rule.
  if (attrs.uid && attrs.gid) flags |= kAttrUidGid;
  if (attrs.permissions) flags |= kAttrPermissions;
  if (attrs.atime && attrs.mtime) flags |= kAttrAcModTime;
  writer.u32(flags);
  if (flags & kAttrSize) writer.u64(*attrs.size);
  if (flags & kAttrUidGid) {
    writer.u32(*attrs.uid);
    writer.u32(*attrs.gid);
  }
  if (flags & kAttrPermissions) writer.u32(*attrs.permissions);
  if (flags & kAttrAcModTime) {
    writer.u32(*attrs.atime);
    writer.u32(*attrs.mtime);
  }
}

}  // namespace sftp
