// Feeds arbitrary server bytes to the SFTP client: first as one packet body
// to the decoder, then as the byte stream of a session with requests of
// every reply kind waiting, cut into pieces at arbitrary points.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sftp/client.h"
#include "sftp/dir_reader.h"
#include "sftp/server_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)sftp::decode_server_packet(bytes);

  sftp::Client client;
  client.start([](lib::Result<void>) {});
  // A valid VERSION first, so that the rest reaches the replies.
  static constexpr char kVersion[] = {0, 0, 0, 5, 2, 0, 0, 0, 3};
  client.receive(std::string_view(kVersion, sizeof kVersion));
  client.stat("/a", [](auto) {});
  client.open("/a", sftp::kOpenRead, {}, [](auto) {});
  client.read("h", 0, 64, [](auto) {});
  client.realpath(".", [](auto) {});
  client.write("h", 0, "data", [](auto) {});
  sftp::read_whole_dir(client, "/", [](auto) {}, {.max_entries = 100, .max_bytes = 64 * 1024});

  // The first byte chooses where the stream is cut.
  const std::size_t step = size > 0 ? 1 + data[0] % 64 : 1;
  for (std::size_t pos = 1; pos < size; pos += step) client.receive(bytes.substr(pos, step));
  client.close("end of input");
  return 0;
}
