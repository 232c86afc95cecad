/*
 * Checks the decoder against packets assembled field by field with PacketWriter. The first test
 * decodes well-formed packets and looks at the resulting fields; the second gives broken ones and
 * compares the whole error text, which shows at which check each was refused. The numbers in those
 * texts follow from the bytes that the case wrote, so changing a case's fields usually changes its
 * message too.
 */
#include "sftp/server_packet.h"

#include <gtest/gtest.h>

#include <string>

#include "sftp/packet_writer.h"

namespace {

using sftp::PacketType;
using sftp::PacketWriter;

// A packet body (type byte first) built with the writer, length prefix removed.
template <class Fill>
std::string body(PacketType type, Fill fill) {
  std::string out;
  PacketWriter w(out, type);
  fill(w);
  w.finish();
  // Drops the four length bytes, since the decoder expects the type byte first.
  return out.substr(4);
}

// Empty on success, so a case that wrongly decodes shows up as a text mismatch.
std::string error_text(const lib::Result<sftp::ServerPacket>& r) { return r ? "" : lib::to_string(r.error()); }

TEST(ServerPacket, DecodesEveryReplyKind) {
  auto version = sftp::decode_server_packet(body(PacketType::Version, [](PacketWriter& w) {
    w.u32(3);
    w.string("limits@openssh.com");
    w.string("1");
  }));
  ASSERT_TRUE(version) << error_text(version);
  const auto& v = std::get<sftp::VersionPacket>(version.value());
  EXPECT_EQ(v.version, 3u);
  ASSERT_EQ(v.extensions.size(), 1u);
  EXPECT_EQ(v.extensions[0].first, "limits@openssh.com");

  auto name = sftp::decode_server_packet(body(PacketType::Name, [](PacketWriter& w) {
    w.u32(7);
    w.u32(2);
    w.string("a.txt");
    w.string("-rw-r--r-- a.txt");
    // The flags announce which fields follow, in this order: size, permissions, access and
    // modification time, then the count of extended pairs.
    w.u32(sftp::kAttrSize | sftp::kAttrPermissions | sftp::kAttrAcModTime | sftp::kAttrExtended);
    w.u64(42);
    w.u32(0100644);
    w.u32(10);
    w.u32(20);
    w.u32(1);
    w.string("x@example.com");
    w.string("data");
    w.string("d");
    w.string("");
    // No flags, so no fields follow and the attributes equal the defaults. This entry decodes
    // correctly only if the first one consumed its extended pair exactly.
    w.u32(0);
  }));
  ASSERT_TRUE(name) << error_text(name);
  const auto& n = std::get<sftp::NamePacket>(name.value());
  EXPECT_EQ(n.id, 7u);
  ASSERT_EQ(n.names.size(), 2u);
  EXPECT_EQ(n.names[0].filename, "a.txt");
  EXPECT_EQ(n.names[0].attrs.size, 42u);
  EXPECT_EQ(n.names[0].attrs.permissions, 0100644u);
  EXPECT_EQ(n.names[0].attrs.mtime, 20u);
  EXPECT_EQ(n.names[1].attrs, sftp::FileAttrs{});

  auto status = sftp::decode_server_packet(body(PacketType::Status, [](PacketWriter& w) {
    w.u32(9);
    w.u32(2);
    w.string("No such file");
    w.string("");
  }));
  ASSERT_TRUE(status);
  EXPECT_EQ(std::get<sftp::StatusPacket>(status.value()).message, "No such file");
  EXPECT_EQ(sftp::reply_id(status.value()), 9u);
}

TEST(ServerPacket, RefusesMalformedPacketsBeforeAllocating) {
  struct Case {
    const char* what;
    std::string body;
    std::string error;
  };
  const Case cases[] = {
      {"empty", "", "ssh error: sftp: empty packet"},
      {"NAME count 2^32-1", body(PacketType::Name, [](PacketWriter& w) {
         w.u32(1);
         w.u32(0xFFFFFFFF);
         // After the id and count, this string leaves 4 length bytes and 1 character, the 5 bytes
         // named in the error.
         w.string("x");
       }),
       "ssh error: sftp: malformed NAME packet: a count of 4294967295 items does not fit in the 5 bytes that remain"},
      {"string past the end", body(PacketType::Name, [](PacketWriter& w) {
         w.u32(1);
         w.u32(1);
         // This and the two zeros make 12 bytes, just enough for a count of 1 to pass, so the
         // failure comes from the string's length instead.
         w.u32(1000);
         w.u32(0);
         w.u32(0);
       }),
       "ssh error: sftp: malformed NAME packet: a string of 1000 bytes runs past the end"},
      {"handle of 10 KiB", body(PacketType::Handle, [](PacketWriter& w) {
         w.u32(1);
         // The string is complete in the packet; only the limit on handles refuses it.
         w.string(std::string(10 * 1024, 'h'));
       }),
       "ssh error: sftp: malformed HANDLE packet: a handle of 10240 bytes is longer than 256"},
      {"extended count too large", body(PacketType::Attrs, [](PacketWriter& w) {
         w.u32(1);
         w.u32(sftp::kAttrExtended);
         // 0x10000000 is 268435456, and nothing follows it.
         w.u32(0x10000000);
       }),
       "ssh error: sftp: malformed ATTRS packet: a count of 268435456 items does not fit in the 0 bytes that remain"},
      {"unknown attribute flags", body(PacketType::Attrs, [](PacketWriter& w) {
         w.u32(1);
         // 0x100 is 256, the flag value the error shows.
         w.u32(0x100);
       }),
       "ssh error: sftp: malformed ATTRS packet: attributes carry unknown flags 256"},
      {"truncated size", body(PacketType::Attrs, [](PacketWriter& w) {
         w.u32(1);
         w.u32(sftp::kAttrSize);
         // Half of the 8 bytes that a size needs.
         w.u32(5);
       }),
       "ssh error: sftp: malformed ATTRS packet: a 64-bit number runs past the end"},
      {"status without its id", body(PacketType::Status, [](PacketWriter& w) { w.u8(0); }),
       "ssh error: sftp: malformed STATUS packet: a 32-bit number runs past the end"},
      {"a request type", body(PacketType::Open, [](PacketWriter& w) { w.u32(1); }),
       "ssh error: sftp: unexpected OPEN packet from the server"},
      {"unknown type", std::string(1, '\x7f'), "ssh error: sftp: unexpected type 127 packet from the server"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_text(sftp::decode_server_packet(c.body)), c.error) << c.what;
  }
}

}  // namespace
