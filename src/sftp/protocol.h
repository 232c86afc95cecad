#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Numbers of the SFTP protocol, version 3.
namespace sftp {

inline constexpr std::uint32_t kProtocolVersion = 3;

// The largest packet body accepted from a server; anything longer is a
// broken or hostile peer, refused before it is buffered.
inline constexpr std::size_t kMaxPacketBytes = 256 * 1024;
// Handles are at most 256 bytes long by the protocol's own rule.
inline constexpr std::size_t kMaxHandleBytes = 256;

enum class PacketType : std::uint8_t {
  Init = 1,
  Version = 2,
  Open = 3,
  Close = 4,
  Read = 5,
  Write = 6,
  Lstat = 7,
  Fstat = 8,
  Setstat = 9,
  Fsetstat = 10,
  Opendir = 11,
  Readdir = 12,
  Remove = 13,
  Mkdir = 14,
  Rmdir = 15,
  Realpath = 16,
  Stat = 17,
  Rename = 18,
  Readlink = 19,
  Symlink = 20,
  Status = 101,
  Handle = 102,
  Data = 103,
  Name = 104,
  Attrs = 105,
  Extended = 200,
  ExtendedReply = 201,
};

// "READ", "NAME", ... for messages; "type N" for numbers without a name.
std::string packet_type_name(std::uint8_t type);
inline std::string packet_type_name(PacketType type) { return packet_type_name(static_cast<std::uint8_t>(type)); }

enum class StatusCode : std::uint32_t {
  Ok = 0,
  Eof = 1,
  NoSuchFile = 2,
  PermissionDenied = 3,
  Failure = 4,
  BadMessage = 5,
  NoConnection = 6,
  ConnectionLost = 7,
  OpUnsupported = 8,
};

// OpenSSH's rename that replaces an existing target, as rename(2) does.
inline constexpr const char* kPosixRenameExtension = "posix-rename@openssh.com";

// Open flags (pflags of OPEN).
inline constexpr std::uint32_t kOpenRead = 0x01;
inline constexpr std::uint32_t kOpenWrite = 0x02;
inline constexpr std::uint32_t kOpenAppend = 0x04;
inline constexpr std::uint32_t kOpenCreate = 0x08;
inline constexpr std::uint32_t kOpenTruncate = 0x10;
inline constexpr std::uint32_t kOpenExclusive = 0x20;

// Attribute flags.
inline constexpr std::uint32_t kAttrSize = 0x01;
inline constexpr std::uint32_t kAttrUidGid = 0x02;
inline constexpr std::uint32_t kAttrPermissions = 0x04;
inline constexpr std::uint32_t kAttrAcModTime = 0x08;
inline constexpr std::uint32_t kAttrExtended = 0x80000000u;

// File-type bits of the permission word.
inline constexpr std::uint32_t kFileTypeMask = 0xF000;
inline constexpr std::uint32_t kFileTypeDirectory = 0x4000;
inline constexpr std::uint32_t kFileTypeSymlink = 0xA000;

}  // namespace sftp
