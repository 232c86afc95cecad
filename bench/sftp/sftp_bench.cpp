// Download, upload and listing through OpenSSH's sftp-server over pipes, by
// our client and by OpenSSH's sftp in batch mode against the same server
// program, side by side in one run.
//
//   bench_sftp [--mib N] [--entries N] [--repeat N]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server_process.h"
#include "sftp/client.h"
#include "sftp/dir_reader.h"
#include "sftp/fd_pump.h"
#include "sftp/file_transfer.h"
#include "sftp/remote_entry.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kServer = "/usr/lib/openssh/sftp-server";

double seconds_of(const std::function<void()>& run) {
  const auto start = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One session of our client with a fresh server; `op` starts the operation.
template <class T>
void run_ours(const std::function<void(sftp::Client&, sftp::Client::Done<T>)>& op) {
  sftp_fixture::ServerProcess server({kServer}, "");
  sftp::Client client;
  bool ready = false;
  client.start([&](lib::Result<void> r) {
    if (!r) std::fprintf(stderr, "init failed: %s\n", lib::to_string(r.error()).c_str()), std::exit(1);
    ready = true;
  });
  std::optional<lib::Result<T>> outcome;
  op(client, [&](lib::Result<T> r) { outcome.emplace(std::move(r)); });
  sftp::pump_until(client, server.from_server(), server.to_server(), [&] { return ready && outcome.has_value(); });
  if (!outcome || !*outcome) {
    std::fprintf(stderr, "our client failed: %s\n",
                 outcome ? lib::to_string(outcome->error()).c_str() : lib::to_string(*client.failure()).c_str());
    std::exit(1);
  }
}

// OpenSSH's sftp with a batch of commands, output discarded.
void run_openssh(const fs::path& batch) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execlp("sftp", "sftp", "-q", "-D", kServer, "-b", batch.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "sftp failed\n"), std::exit(1);
}

fs::path write_batch(const fs::path& dir, const std::string& command) {
  const fs::path batch = dir / "batch";
  std::ofstream(batch) << command << "\n";
  return batch;
}

void print_row(const char* what, double ours, double openssh, double mib) {
  if (mib > 0) {
    std::printf("%-22s %10.1f MiB/s %10.1f MiB/s %8.2f\n", what, mib / ours, mib / openssh, openssh / ours);
  } else {
    std::printf("%-22s %12.1f ms %13.1f ms %8.2f\n", what, ours * 1e3, openssh * 1e3, openssh / ours);
  }
}

// The best of `repeat` runs of each, alternating so both see the same machine.
std::pair<double, double> best_of(int repeat, const std::function<void()>& ours, const std::function<void()>& openssh) {
  double best_ours = 1e30;
  double best_openssh = 1e30;
  for (int i = 0; i < repeat; ++i) {
    best_ours = std::min(best_ours, seconds_of(ours));
    best_openssh = std::min(best_openssh, seconds_of(openssh));
  }
  return {best_ours, best_openssh};
}

}  // namespace

int main(int argc, char** argv) {
  int mib = 256;
  int entries = 10000;
  int repeat = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (flag == "--mib") mib = value;
    if (flag == "--entries") entries = value;
    if (flag == "--repeat") repeat = value;
  }
  const fs::path dir = fs::temp_directory_path() / ("tolmo-bench-sftp-" + std::to_string(::getpid()));
  fs::create_directories(dir / "many");
  {
    std::ofstream out(dir / "source", std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 2654435761u >> 13);
    for (int i = 0; i < mib; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  for (int i = 0; i < entries; ++i) std::ofstream(dir / "many" / ("entry-" + std::to_string(i)));
  const std::string source = (dir / "source").string();
  const std::string copy = (dir / "copy").string();

  std::printf("%-22s %16s %16s %8s\n", "", "tolmo", "openssh sftp", "ratio");
  const auto download = best_of(
      repeat,
      [&] {
        run_ours<std::uint64_t>([&](sftp::Client& c, auto done) {
          sftp::download_file(c, {source, copy, std::nullopt}, {}, done);
        });
      },
      [&] { run_openssh(write_batch(dir, "get " + source + " " + copy)); });
  print_row(("download " + std::to_string(mib) + " MiB").c_str(), download.first, download.second, mib);

  const auto upload = best_of(
      repeat,
      [&] {
        run_ours<std::uint64_t>([&](sftp::Client& c, auto done) { sftp::upload_file(c, {source, copy}, {}, done); });
      },
      [&] { run_openssh(write_batch(dir, "put " + source + " " + copy)); });
  print_row(("upload " + std::to_string(mib) + " MiB").c_str(), upload.first, upload.second, mib);

  const std::string many = (dir / "many").string();
  const auto listing = best_of(
      repeat,
      [&] {
        run_ours<std::vector<sftp::NameEntry>>([&](sftp::Client& c, auto done) {
          sftp::read_whole_dir(c, many, [done](lib::Result<std::vector<sftp::NameEntry>> names) {
            if (names) sftp::listing_entries("/", names.value());
            done(std::move(names));
          });
        });
      },
      [&] { run_openssh(write_batch(dir, "ls -1 " + many)); });
  print_row(("list " + std::to_string(entries) + " entries").c_str(), listing.first, listing.second, 0);
  std::printf("ratio: OpenSSH's time over ours (above 1 means we are faster); each figure the best of %d runs,\n"
              "server start included in both\n",
              repeat);

  fs::remove_all(dir);
  return 0;
}
