#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lib/result.h"
#include "sftp/file_attrs.h"

namespace sftp {

struct VersionPacket {
  std::uint32_t version = 0;
  std::vector<std::pair<std::string, std::string>> extensions;
};

struct StatusPacket {
  std::uint32_t id = 0;
  std::uint32_t code = 0;
  std::string message;
};

struct HandlePacket {
  std::uint32_t id = 0;
  std::string handle;
};

struct DataPacket {
  std::uint32_t id = 0;
  std::string data;
};

// One name of a NAME reply; the bytes exactly as the server sent them.
struct NameEntry {
  std::string filename;
  FileAttrs attrs;
};

struct NamePacket {
  std::uint32_t id = 0;
  std::vector<NameEntry> names;
};

struct AttrsPacket {
  std::uint32_t id = 0;
  FileAttrs attrs;
};

// A packet a server may send to a client.
using ServerPacket = std::variant<VersionPacket, StatusPacket, HandlePacket, DataPacket, NamePacket, AttrsPacket>;

// Decodes one packet body (type byte first, length prefix already removed).
// Fails with "sftp: malformed NAME packet: ..." and the like; no length or
// count from the packet is used before it is known to fit in the body.
lib::Result<ServerPacket> decode_server_packet(std::string_view body);

// The request id a reply answers; VERSION has none and gives 0.
std::uint32_t reply_id(const ServerPacket& packet);
PacketType packet_type(const ServerPacket& packet);

}  // namespace sftp
