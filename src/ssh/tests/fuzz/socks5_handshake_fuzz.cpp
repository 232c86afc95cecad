// Feeds arbitrary client bytes to the SOCKS5 request parser, cut into
// pieces at arbitrary points as a socket would deliver them, and checks
// what it promises: it never asks for more than a stage holds, ends done
// or failed with its texts, and only ever replies with whole messages.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ssh/forward/socks5_handshake.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  ssh::Socks5Handshake socks;
  // The first byte chooses the piece size.
  const std::size_t step = 1 + data[0] % 32;
  std::span<const std::uint8_t> rest(data + 1, size - 1);
  while (!rest.empty() && socks.wanted() > 0) {
    if (socks.wanted() > 256) std::abort();
    const std::size_t n = std::min({step, socks.wanted(), rest.size()});
    socks.feed(rest.first(n));
    rest = rest.subspan(n);
    const auto reply = socks.take_reply();
    if (!reply.empty() && reply.size() != 2 && reply.size() != 10) std::abort();
  }
  using Stage = ssh::Socks5Handshake::Stage;
  if (socks.stage() == Stage::Done && socks.wanted() != 0) std::abort();
  if (socks.stage() == Stage::Failed && socks.failure().empty()) std::abort();
  if (socks.stage() != Stage::Done && socks.stage() != Stage::Failed && socks.read_failure("early eof").empty()) {
    std::abort();
  }
  return 0;
}
