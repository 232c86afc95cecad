#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sftp/packet_reader.h"
#include "sftp/packet_writer.h"

namespace sftp {

// The attributes of a file as the protocol carries them; each group is
// present only when the sender's flags said so.
struct FileAttrs {
  std::optional<std::uint64_t> size;
  std::optional<std::uint32_t> uid;
  std::optional<std::uint32_t> gid;
  std::optional<std::uint32_t> permissions;
  std::optional<std::uint32_t> atime;
  std::optional<std::uint32_t> mtime;

  bool is_dir() const;
  bool is_symlink() const;
  bool is_regular() const;

  bool operator==(const FileAttrs&) const = default;
};

// Reads attributes; extended pairs are checked and skipped. False (with the
// reader's failure set) on truncated attributes or unknown flag bits.
bool read_attrs(PacketReader& reader, FileAttrs& out);

void write_attrs(PacketWriter& writer, const FileAttrs& attrs);

}  // namespace sftp
