// Runs a libFuzzer entry point over seed files without libFuzzer, so that
// the sanitizer tree's unit tests replay every fuzz target's seeds:
//   <target>_replay SEED_FOLDER
// A sanitizer report or a trap fails the run; so does a folder without
// seeds, so a lost corpus shows. Only regular files are read, none through
// a link, each up to kMaxSeedBytes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr std::size_t kMaxSeedBytes = 1 << 20;

bool read_seed(const std::filesystem::path& path, std::vector<std::uint8_t>& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  out.assign(kMaxSeedBytes + 1, 0);
  std::size_t size = 0;
  ssize_t n = 0;
  while (size < out.size() && (n = ::read(fd, out.data() + size, out.size() - size)) > 0) {
    size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(size);
  return n >= 0 && size <= kMaxSeedBytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SEED_FOLDER\n", argv[0]);
    return 2;
  }
  std::error_code error;
  std::vector<std::filesystem::path> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1], error)) {
    if (entry.is_regular_file(error) && !entry.is_symlink(error)) seeds.push_back(entry.path());
  }
  if (error || seeds.empty()) {
    std::fprintf(stderr, "no seed files in %s%s%s\n", argv[1], error ? ": " : "",
                 error ? error.message().c_str() : "");
    return 1;
  }
  std::sort(seeds.begin(), seeds.end());
  std::vector<std::uint8_t> bytes;
  for (const auto& seed : seeds) {
    if (!read_seed(seed, bytes)) {
      std::fprintf(stderr, "cannot read seed %s (or it passes %zu bytes)\n", seed.filename().c_str(), kMaxSeedBytes);
      return 1;
    }
    std::fprintf(stderr, "%s: %zu bytes\n", seed.filename().c_str(), bytes.size());
    // An allocation of exactly the seed's size, as libFuzzer hands each
    // input over, so AddressSanitizer sees a read one byte past its end.
    const auto exact = std::make_unique_for_overwrite<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), exact.get());
    LLVMFuzzerTestOneInput(exact.get(), bytes.size());
  }
  std::fprintf(stderr, "%zu seeds replayed\n", seeds.size());
  return 0;
}
