/*
 * Turns a packet's type number into a name for messages, falling back to the number itself.
 */
#include "sftp/protocol.h"

#include <string>

namespace sftp {

std::string packet_type_name(std::uint8_t type) {
  // PacketType has a fixed underlying type, so any byte may be cast to it, even one without an
  // enumerator; such a value matches no case and reaches the last return. With no default label,
  // compilers can warn when a new enumerator lacks a case here.
  switch (static_cast<PacketType>(type)) {
    case PacketType::Init: return "INIT";
    case PacketType::Version: return "VERSION";
    case PacketType::Open: return "OPEN";
    case PacketType::Close: return "CLOSE";
    case PacketType::Read: return "READ";
    case PacketType::Write: return "WRITE";
    case PacketType::Lstat: return "LSTAT";
    case PacketType::Fstat: return "FSTAT";
    case PacketType::Setstat: return "SETSTAT";
    case PacketType::Fsetstat: return "FSETSTAT";
    case PacketType::Opendir: return "OPENDIR";
    case PacketType::Readdir: return "READDIR";
    case PacketType::Remove: return "REMOVE";
    case PacketType::Mkdir: return "MKDIR";
    case PacketType::Rmdir: return "RMDIR";
    case PacketType::Realpath: return "REALPATH";
    case PacketType::Stat: return "STAT";
    case PacketType::Rename: return "RENAME";
    case PacketType::Readlink: return "READLINK";
    case PacketType::Symlink: return "SYMLINK";
    case PacketType::Status: return "STATUS";
    case PacketType::Handle: return "HANDLE";
    case PacketType::Data: return "DATA";
    case PacketType::Name: return "NAME";
    case PacketType::Attrs: return "ATTRS";
    case PacketType::Extended: return "EXTENDED";
    case PacketType::ExtendedReply: return "EXTENDED_REPLY";
  }
  // to_string takes the byte as a number, not as a character: 42 gives "type 42".
  return "type " + std::to_string(type);
}

}  // namespace sftp
