/*
 * Decodes values by cutting bytes off the front of a view, with take as the one place that removes
 * them. The packet's bytes are not copied, so they must outlive the reader and the views it hands
 * out. A non-empty failure_ is itself the failed state.
 */
#include "sftp/packet_reader.h"

namespace sftp {

bool PacketReader::take(std::size_t n, std::string_view what, std::string_view& out) {
  if (failed()) return false;
  if (n > rest_.size()) {
    failure_ = std::string(what) + " runs past the end";
    return false;
  }
  out = rest_.substr(0, n);
  rest_.remove_prefix(n);
  return true;
}

void PacketReader::fail(std::string reason) {
  // The reason must not be empty, because failed() tests the text itself.
  if (!failed()) failure_ = std::move(reason);
}

bool PacketReader::u8(std::uint8_t& out) {
  std::string_view bytes;
  if (!take(1, "a byte", bytes)) return false;
  out = static_cast<std::uint8_t>(bytes[0]);
  return true;
}

bool PacketReader::u32(std::uint32_t& out) {
  std::string_view bytes;
  if (!take(4, "a 32-bit number", bytes)) return false;
  out = 0;
  // The cast matters where char is signed: 0xFF would otherwise widen to all ones and overwrite
  // the higher bytes. The bytes 00 00 01 02 give 258.
  for (char c : bytes) out = (out << 8) | static_cast<std::uint8_t>(c);
  return true;
}

bool PacketReader::u64(std::uint64_t& out) {
  std::string_view bytes;
  if (!take(8, "a 64-bit number", bytes)) return false;
  out = 0;
  for (char c : bytes) out = (out << 8) | static_cast<std::uint8_t>(c);
  return true;
}

bool PacketReader::string(std::string_view& out) {
  std::uint32_t length = 0;
  if (!u32(length)) return false;
  // Checked here ahead of take so that the message can name the length.
  if (length > rest_.size()) {
    failure_ = "a string of " + std::to_string(length) + " bytes runs past the end";
    return false;
  }
  return take(length, "a string", out);
}

bool PacketReader::bytes(std::size_t count, std::string_view& out) { return take(count, "a field", out); }

bool PacketReader::fits(std::uint64_t count, std::size_t min_item_bytes) {
  if (failed()) return false;
  // Dividing avoids the overflow that count * min_item_bytes could have; with 20 bytes left and 8
  // per item, 2 items fit and 3 do not.
  if (min_item_bytes != 0 && count > rest_.size() / min_item_bytes) {
    failure_ = "a count of " + std::to_string(count) + " items does not fit in the " +
               std::to_string(rest_.size()) + " bytes that remain";
    return false;
  }
  return true;
}

}  // namespace sftp
