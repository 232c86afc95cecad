#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sftp/protocol.h"

namespace sftp {

// Builds one packet: the length prefix, the type byte and the values that
// follow, appended to the caller's buffer. The length is filled in by finish().
class PacketWriter {
 public:
  PacketWriter(std::string& out, PacketType type);

  void u8(std::uint8_t value);
  void u32(std::uint32_t value);
  void u64(std::uint64_t value);
  void string(std::string_view bytes);

  // Writes the length prefix; the packet is complete afterwards.
  void finish();

 private:
  std::string& out_;
  std::size_t start_;
};

}  // namespace sftp
