/*
 * Parses the client's half of a SOCKS5 exchange as a state machine over fields of known length.
 * Incoming bytes collect in got_ until there are need_ of them; step() then interprets the field
 * and either sets the next stage and length through expect() or ends in fail(). Done and Failed
 * both leave need_ at 0, so wanted() reports 0 and the caller's read loop stops.
 */
#include "ssh/forward/socks5_handshake.h"

#include <arpa/inet.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "lib/unicode_text.h"

namespace ssh {

std::vector<std::uint8_t> socks5_reply(std::uint8_t code) { return {0x05, code, 0x00, 0x01, 0, 0, 0, 0, 0, 0}; }

// Cannot wrap below zero, because feed() never stores more than need_ bytes.
std::size_t Socks5Handshake::wanted() const { return need_ - got_.size(); }

void Socks5Handshake::feed(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty() && wanted() > 0) {
    const std::size_t n = std::min(bytes.size(), wanted());
    got_.insert(got_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    bytes = bytes.subspan(n);
    // step() may ask for another field, in which case bytes left in the span go on into it; they
    // are dropped only once the stage is Done or Failed.
    if (wanted() == 0) step();
  }
}

std::vector<std::uint8_t> Socks5Handshake::take_reply() { return std::exchange(reply_, {}); }

// Can recurse through step(): the greeting 05 00 announces no methods, so Methods completes at
// once and the machine already waits for the 4 request bytes.
void Socks5Handshake::expect(Stage stage, std::size_t count) {
  stage_ = stage;
  need_ = count;
  got_.clear();
  // A zero-length field (no methods, an empty domain) is complete at once.
  if (count == 0) step();
}

void Socks5Handshake::fail(std::string text, std::optional<std::uint8_t> reply) {
  stage_ = Stage::Failed;
  need_ = 0;
  got_.clear();
  failure_ = std::move(text);
  // Replaces a reply that has not been taken yet, so take_reply() belongs after each feed.
  if (reply) reply_ = socks5_reply(*reply);
}

void Socks5Handshake::step() {
  // The cases read this copy, which stays intact when expect() and fail() clear got_.
  const std::vector<std::uint8_t> got = got_;
  switch (stage_) {
    case Stage::Greeting:
      if (got[0] != 5) return fail("socks: not v5");
      // The second byte is the number of methods that follow: after 05 02, two more bytes are
      // read.
      return expect(Stage::Methods, got[1]);
    case Stage::Methods:
      // Whatever the client offers, it gets "no authentication".
      reply_ = {0x05, 0x00};
      return expect(Stage::Request, 4);
    case Stage::Request:
      if (got[0] != 5) return fail("socks: bad request version");
      if (got[1] != 1) return fail("socks: unsupported command " + std::to_string(got[1]), SOCKS_COMMAND_NOT_SUPPORTED);
      // The address type sets the next length: 4 bytes for IPv4, 16 for IPv6, and for a domain one
      // length byte first. The reserved byte got[2] is not checked.
      switch (got[3]) {
        case 1:
          return expect(Stage::Ipv4, 4);
        case 3:
          return expect(Stage::DomainLength, 1);
        case 4:
          return expect(Stage::Ipv6, 16);
        default:
          return fail("socks unknown atyp " + std::to_string(got[3]), SOCKS_ADDRESS_NOT_SUPPORTED);
      }
    case Stage::Ipv4:
      host_ = std::to_string(got[0]) + "." + std::to_string(got[1]) + "." + std::to_string(got[2]) + "." +
              std::to_string(got[3]);
      return expect(Stage::Port, 2);
    case Stage::DomainLength:
      return expect(Stage::Domain, got[0]);
    case Stage::Domain: {
      const std::string_view name(reinterpret_cast<const char*>(got.data()), got.size());
      // A NUL would cut the name short further on: refused like bad UTF-8.
      if (!lib::is_valid_utf8(name) || name.find('\0') != std::string_view::npos) {
        return fail("socks domain not utf-8");
      }
      host_ = std::string(name);
      return expect(Stage::Port, 2);
    }
    case Stage::Ipv6: {
      // INET6_ADDRSTRLEN has room for the longest IPv6 text and its NUL. The result has no
      // brackets, e.g. "::1".
      char text[INET6_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET6, got.data(), text, sizeof text);
      host_ = text;
      return expect(Stage::Port, 2);
    }
    case Stage::Port:
      // The port arrives high byte first: 0x01 0xBB gives 1 * 256 + 187 = 443.
      port_ = static_cast<std::uint16_t>(got[0] << 8 | got[1]);
      stage_ = Stage::Done;
      need_ = 0;
      got_.clear();
      return;
    case Stage::Done:
    case Stage::Failed:
      return;
  }
}

// Names the field being read when the input stopped: a client that closes without sending anything
// yields "socks read greeting: early eof".
std::string Socks5Handshake::read_failure(const std::string& why) const {
  const char* what = "socks read greeting";
  switch (stage_) {
    case Stage::Greeting:
      break;
    case Stage::Methods:
      what = "socks read methods";
      break;
    case Stage::Request:
      what = "socks read request";
      break;
    case Stage::Ipv4:
      what = "socks ipv4";
      break;
    case Stage::DomainLength:
      what = "socks domain len";
      break;
    case Stage::Domain:
      what = "socks domain";
      break;
    case Stage::Ipv6:
      what = "socks ipv6";
      break;
    case Stage::Port:
      what = "socks port";
      break;
    case Stage::Done:
    case Stage::Failed:
      what = "socks";
      break;
  }
  return std::string(what) + ": " + why;
}

}  // namespace ssh
