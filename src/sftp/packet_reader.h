#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sftp {

// Reads the big-endian values of one packet body. Every read checks the
// bytes that remain first, so a length or count sent by the peer is never
// trusted before it is known to fit. The first failed read is remembered;
// later reads fail too and keep that first reason.
class PacketReader {
 public:
  explicit PacketReader(std::string_view bytes) : rest_(bytes) {}

  bool u8(std::uint8_t& out);
  bool u32(std::uint32_t& out);
  bool u64(std::uint64_t& out);
  // A u32 length followed by that many bytes; the view points into the packet.
  bool string(std::string_view& out);
  // The next `count` bytes as they are.
  bool bytes(std::size_t count, std::string_view& out);
  // Whether `count` items of at least `min_item_bytes` each can still follow:
  // the check to make before reserving room for a count from the peer.
  bool fits(std::uint64_t count, std::size_t min_item_bytes);

  // Marks the packet unreadable for a reason found by the caller.
  void fail(std::string reason);

  std::size_t remaining() const { return rest_.size(); }
  // What has not been read yet.
  std::string_view rest() const { return rest_; }
  bool failed() const { return !failure_.empty(); }
  // Why the first read failed, e.g. "a string of 9 bytes runs past the end".
  const std::string& failure() const { return failure_; }

 private:
  bool take(std::size_t n, std::string_view what, std::string_view& out);

  std::string_view rest_;
  std::string failure_;
};

}  // namespace sftp
