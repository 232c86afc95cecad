// Encrypts or decrypts one file with our age code the way the backup and
// sync callers do (whole buffers), for run.py to time beside the age CLI.
// The input is mapped, as a caller's buffer that is already in memory.
//   bench_age encrypt|decrypt IN OUT PASSPHRASE
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <span>
#include <string>

#include "age/age_file.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_age encrypt|decrypt IN OUT PASSPHRASE\n");
    return 2;
  }
  const std::string mode = argv[1];
  const int in = ::open(argv[2], O_RDONLY);
  struct stat info {};
  if (in < 0 || ::fstat(in, &info) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  void* mapped = size == 0 ? nullptr : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, in, 0);
  if (mapped == MAP_FAILED) {
    std::perror("mmap");
    return 1;
  }
  const std::span<const std::uint8_t> input(static_cast<const std::uint8_t*>(mapped), size);
  auto output = mode == "encrypt" ? age::age_encrypt(input, argv[4]) : age::age_decrypt(input, argv[4]);
  if (!output) {
    std::fprintf(stderr, "%s\n", lib::to_string(output.error()).c_str());
    return 1;
  }
  const int out = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::size_t written = 0;
  while (out >= 0 && written < output.value().size()) {
    const ssize_t n = ::write(out, output.value().data() + written, output.value().size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  if (out < 0 || written != output.value().size() || ::close(out) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}
