#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ssh {

// SOCKS5 reply codes this server sends.
inline constexpr std::uint8_t SOCKS_SUCCEEDED = 0x00;
inline constexpr std::uint8_t SOCKS_HOST_UNREACHABLE = 0x04;
inline constexpr std::uint8_t SOCKS_CONNECTION_REFUSED = 0x05;
inline constexpr std::uint8_t SOCKS_COMMAND_NOT_SUPPORTED = 0x07;
inline constexpr std::uint8_t SOCKS_ADDRESS_NOT_SUPPORTED = 0x08;

// The 10-byte reply with `code`; its bound address is always 0.0.0.0:0.
std::vector<std::uint8_t> socks5_reply(std::uint8_t code);

// The server side of a SOCKS5 exchange (RFC 1928) up to its CONNECT
// request, without I/O: no authentication, CONNECT only, IPv4, domain
// name and IPv6 destinations. The caller reads exactly `wanted()` bytes at
// a time (so nothing the client sends after its request is swallowed),
// feeds them, and sends what `take_reply()` hands out.
class Socks5Handshake {
 public:
  enum class Stage { Greeting, Methods, Request, Ipv4, DomainLength, Domain, Ipv6, Port, Done, Failed };

  Stage stage() const { return stage_; }
  // Bytes the current stage still needs; 0 once done or failed.
  std::size_t wanted() const;
  // Takes up to `wanted()` bytes; more are not looked at.
  void feed(std::span<const std::uint8_t> bytes);
  // Bytes for the client (the method choice, an error reply), once.
  std::vector<std::uint8_t> take_reply();

  // Done: where the client wants to go.
  const std::string& host() const { return host_; }
  std::uint16_t port() const { return port_; }
  // Failed: why, e.g. "socks: not v5".
  const std::string& failure() const { return failure_; }
  // The failure of a read in the current stage that ended with `why`
  // ("early eof", a system error, "timed out").
  std::string read_failure(const std::string& why) const;

 private:
  void step();
  void expect(Stage stage, std::size_t count);
  void fail(std::string text, std::optional<std::uint8_t> reply = std::nullopt);

  Stage stage_ = Stage::Greeting;
  std::size_t need_ = 2;
  std::vector<std::uint8_t> got_;
  std::vector<std::uint8_t> reply_;
  std::string host_;
  std::uint16_t port_ = 0;
  std::string failure_;
};

}  // namespace ssh
