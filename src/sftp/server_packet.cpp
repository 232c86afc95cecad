/*
 * Turns one packet body into the matching alternative of ServerPacket. decode_server_packet reads
 * the type byte and picks a field reader, which decode_as runs on a fresh packet. The field
 * readers consume one shared PacketReader in wire order and return false as soon as a step fails;
 * decode_as then builds the error from the failure text the reader holds. reply_id and packet_type
 * work on the decoded variant and need no reader.
 */
#include "sftp/server_packet.h"

#include "sftp/protocol.h"
#include "sftp/sftp_error.h"

namespace sftp {
namespace {

// filename and longname strings and the attribute flags.
constexpr std::size_t kMinNameEntryBytes = 12;

// VERSION is the one packet here without a request id: its first number is the version.
bool read_version(PacketReader& reader, VersionPacket& out) {
  if (!reader.u32(out.version)) return false;
  // Extension pairs fill the rest of the packet.
  while (reader.remaining() > 0) {
    std::string_view name;
    std::string_view data;
    if (!reader.string(name) || !reader.string(data)) return false;
    // The pair holds strings, so the views are copied and the packet does not depend on the body's
    // buffer.
    out.extensions.emplace_back(name, data);
  }
  return true;
}

bool read_status(PacketReader& reader, StatusPacket& out) {
  if (!reader.u32(out.id) || !reader.u32(out.code)) return false;
  // Servers of old protocol versions end the packet after the code.
  if (reader.remaining() == 0) return true;
  std::string_view message;
  // Read so that a packet cut short here is refused, then dropped.
  std::string_view language;
  if (!reader.string(message) || !reader.string(language)) return false;
  out.message = message;
  return true;
}

bool read_handle(PacketReader& reader, HandlePacket& out) {
  std::string_view handle;
  if (!reader.u32(out.id) || !reader.string(handle)) return false;
  if (handle.size() > kMaxHandleBytes) {
    // The string itself was read without error, so the reader has no failure text yet; this sets
    // the one decode_as will report.
    reader.fail("a handle of " + std::to_string(handle.size()) + " bytes is longer than " +
                std::to_string(kMaxHandleBytes));
    return false;
  }
  out.handle = handle;
  return true;
}

bool read_data(PacketReader& reader, DataPacket& out) {
  std::string_view data;
  if (!reader.u32(out.id) || !reader.string(data)) return false;
  out.data = data;
  return true;
}

bool read_name(PacketReader& reader, NamePacket& out) {
  std::uint32_t count = 0;
  // The count is checked against the remaining bytes before reserve() uses it. With 24 bytes left,
  // a count of 2 passes and 3 is refused, as each entry takes at least 12.
  if (!reader.u32(out.id) || !reader.u32(count) || !reader.fits(count, kMinNameEntryBytes)) return false;
  out.names.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string_view filename;
    // Read only to get past it to the attributes; NameEntry does not keep it.
    std::string_view longname;
    NameEntry entry;
    if (!reader.string(filename) || !reader.string(longname) || !read_attrs(reader, entry.attrs)) return false;
    entry.filename = filename;
    out.names.push_back(std::move(entry));
  }
  return true;
}

bool read_attrs_packet(PacketReader& reader, AttrsPacket& out) {
  return reader.u32(out.id) && read_attrs(reader, out.attrs);
}

// Packet must be the type that read fills. A half-filled packet is discarded on failure, so
// callers get either a whole packet or an error.
template <class Packet, class Read>
lib::Result<ServerPacket> decode_as(PacketReader& reader, std::uint8_t type, Read read) {
  Packet packet;
  if (!read(reader, packet)) {
    return sftp_error("malformed " + packet_type_name(type) + " packet: " + reader.failure());
  }
  return ServerPacket(std::move(packet));
}

}  // namespace

lib::Result<ServerPacket> decode_server_packet(std::string_view body) {
  PacketReader reader(body);
  std::uint8_t type = 0;
  if (!reader.u8(type)) return sftp_error("empty packet");
  switch (static_cast<PacketType>(type)) {
    case PacketType::Version: return decode_as<VersionPacket>(reader, type, read_version);
    case PacketType::Status: return decode_as<StatusPacket>(reader, type, read_status);
    case PacketType::Handle: return decode_as<HandlePacket>(reader, type, read_handle);
    case PacketType::Data: return decode_as<DataPacket>(reader, type, read_data);
    case PacketType::Name: return decode_as<NamePacket>(reader, type, read_name);
    case PacketType::Attrs: return decode_as<AttrsPacket>(reader, type, read_attrs_packet);
    default: return sftp_error("unexpected " + packet_type_name(type) + " packet from the server");
  }
}

std::uint32_t reply_id(const ServerPacket& packet) {
  return std::visit(
      [](const auto& p) -> std::uint32_t {
        // VersionPacket has no id member, so the branch must be chosen at compile time for p.id to
        // compile.
        if constexpr (std::is_same_v<std::decay_t<decltype(p)>, VersionPacket>) {
          return 0;
        } else {
          return p.id;
        }
      },
      packet);
}

PacketType packet_type(const ServerPacket& packet) {
  // Indexed by the variant's index, so the order must match the alternatives of ServerPacket:
  // index 3 is DataPacket and gives Data. A new alternative needs its entry at the same position.
  static constexpr PacketType kTypes[] = {PacketType::Version, PacketType::Status, PacketType::Handle,
                                          PacketType::Data,    PacketType::Name,   PacketType::Attrs};
  return kTypes[packet.index()];
}

}  // namespace sftp
