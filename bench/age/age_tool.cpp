// Encrypts or decrypts one file with our age code the way the backup and
// sync callers do (whole buffers), for run.py to time beside the age CLI.
//   bench_age encrypt|decrypt IN OUT PASSPHRASE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "age/age_file.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_age encrypt|decrypt IN OUT PASSPHRASE\n");
    return 2;
  }
  const std::string mode = argv[1];
  std::ifstream in(argv[2], std::ios::binary | std::ios::ate);
  std::vector<std::uint8_t> input(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(input.data()), static_cast<std::streamsize>(input.size()));
  auto output = mode == "encrypt" ? age::age_encrypt(input, argv[4]) : age::age_decrypt(input, argv[4]);
  if (!output) {
    std::fprintf(stderr, "%s\n", lib::to_string(output.error()).c_str());
    return 1;
  }
  std::ofstream(argv[3], std::ios::binary)
      .write(reinterpret_cast<const char*>(output.value().data()), static_cast<std::streamsize>(output.value().size()));
  return 0;
}
