/*
 * Encodes values big-endian at the end of the caller's string, which may already hold earlier
 * packets. The packet's start is kept as an index because growing the string can move its bytes.
 */
#include "sftp/packet_writer.h"

namespace sftp {

PacketWriter::PacketWriter(std::string& out, PacketType type) : out_(out), start_(out.size()) {
  out_.append(4, '\0');
  u8(static_cast<std::uint8_t>(type));
}

void PacketWriter::u8(std::uint8_t value) { out_.push_back(static_cast<char>(value)); }

void PacketWriter::u32(std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out_.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PacketWriter::u64(std::uint64_t value) {
  for (int shift = 56; shift >= 0; shift -= 8) out_.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PacketWriter::string(std::string_view bytes) {
  u32(static_cast<std::uint32_t>(bytes.size()));
  out_.append(bytes);
}

void PacketWriter::finish() {
  // The prefix does not count itself: a type byte and one u32 give 5. The length runs to the end
  // of the buffer, so finish must come before another packet is appended.
  const auto length = static_cast<std::uint32_t>(out_.size() - start_ - 4);
  for (int i = 0; i < 4; ++i) out_[start_ + i] = static_cast<char>((length >> (24 - 8 * i)) & 0xFF);
}

}  // namespace sftp
