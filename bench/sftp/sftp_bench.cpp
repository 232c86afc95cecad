// SFTP through a real sshd on 127.0.0.1: our consumers (the pooled SSH
// connection, the session thread, the transfer pipelines) beside OpenSSH's
// sftp in batch mode against the same server, in one run.
//
//   bench_sftp [--mib N] [--entries N] [--repeat N] [--concurrent-only 1]
//
// --concurrent-only 1 runs only the eight downloads at once with listings
// meanwhile.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "lib/tests/test_env.h"
#include "tests/sftp_fixture/rclone_server.h"
#include "tests/sftp_ssh/sftp_peer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using ssh::testing::SftpPeer;
using ssh_fixture::Sshd;

// Counts only what happens before run returns: work it leaves to other threads has to be waited
// for inside it. The steady clock keeps a change of the system time out of the figures.
double seconds_of(const std::function<void()>& run) {
  const auto start = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double best_of(int repeat, const std::function<void()>& run) {
  // Other load on the machine only adds time, so the shortest run comes nearest to the work's own
  // cost. The start value lies above a real run, so the first one replaces it.
  double best = 1e30;
  for (int i = 0; i < repeat; ++i) best = std::min(best, seconds_of(run));
  return best;
}

void must(bool ok, const char* what) {
  // The comma puts both calls under the one if. Callers need no error path of their own: whatever
  // stands after a must can rely on its condition.
  if (!ok) std::fprintf(stderr, "%s failed\n", what), std::exit(1);
}

// OpenSSH's sftp running `commands` as a batch against the server on
// `port`, with `options` (such as -R and -B) on its command line; its own
// login is measured apart and taken off.
class OpenSsh {
 public:
  OpenSsh(std::uint16_t port, fs::path dir, std::string options = "")
      : port_(port), dir_(std::move(dir)), options_(std::move(options)) {
    // `pwd` needs a whole login and next to no work after it, so its time is what each later batch
    // pays before its first command. It is taken with the same port and options, which the
    // initialisers have already set.
    login_ = best_of(3, [&] { run("pwd"); });
  }

  double time(const std::string& commands, int repeat) const {
    // The two minima come from separate runs, so noise can make the difference negative: a batch
    // of 0.19 s against a login of 0.20 s gives 0 here and not -0.01.
    return std::max(0.0, best_of(repeat, [&] { run(commands); }) - login_);
  }

 private:
  void run(const std::string& commands) const {
    const fs::path batch = dir_ / "batch";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before sftp opens it. Objects given the same dir share this one file, so their runs must not
    // overlap.
    std::ofstream(batch) << commands << "\n";
    // options_ goes in unquoted so that the shell splits it into separate words. Output goes to
    // /dev/null, which keeps the terminal's speed out of the time of a long listing, and the null
    // known-hosts file leaves the user's own untouched.
    const std::string command = "cd " + ssh_fixture::shell_quote(dir_.string()) + " && sftp -q " + options_ + " -b " +
                                ssh_fixture::shell_quote(batch.string()) + " -P " + std::to_string(port_) +
                                " -i " + Sshd::client_key_path("ed25519").string() +
                                " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null 127.0.0.1 >/dev/null";
    // In batch mode sftp stops at the first transfer or listing that fails and exits nonzero, so a
    // zero status means the commands did their work and the time is worth keeping.
    must(std::system(command.c_str()) == 0, "sftp");
  }

  std::uint16_t port_;
  fs::path dir_;
  std::string options_;
  double login_ = 0;
};

// Takes both times in seconds; a mib of 0 chooses milliseconds over throughput. The ratio is
// openssh / ours either way: 512 MiB in 2 s against 4 s prints 256.0, 128.0 and 2.00.
void row(const char* what, double mib, double ours, double openssh) {
  if (mib > 0) {
    std::printf("%-34s %10.1f MiB/s %10.1f MiB/s %8.2f\n", what, mib / ours, mib / openssh, openssh / ours);
  } else {
    std::printf("%-34s %12.1f ms %13.1f ms %8.2f\n", what, ours * 1e3, openssh * 1e3, openssh / ours);
  }
}

void write_file(const fs::path& path, std::size_t mib) {
  std::string block(1 << 20, '\0');
  // The cast keeps the value modulo 256. As 131 is odd, 256 bytes in a row take every value once,
  // and i / 977 shifts the pattern by one every 977 bytes: byte 977 is 244 where it would have
  // been 243.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + i / 977);
  std::ofstream out(path, std::ios::binary);
  for (std::size_t i = 0; i < mib; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

// Eight downloads of `big` at once on one consumer, with listings of its
// folder asked one after another while they run: their times beside the
// downloads' throughput together and one download's alone.
int concurrent_downloads(const SftpPeer& peer, std::uint64_t consumer, const fs::path& big, const fs::path& local,
                         std::size_t mib, int repeat) {
  constexpr int kDownloads = 8;
  constexpr int kListings = 9;
  // Taken before the rounds start, so nothing else uses the connection meanwhile.
  const double alone = best_of(repeat, [&] {
    must(bool(peer.download(consumer, big.string(), (local / "alone").string())), "download");
  });
  // Ids do not repeat between rounds (100 to 107, then 108 to 115), so a progress event of an
  // earlier round cannot pass for one of this round.
  const auto transfer_id = [](int round, int i) { return static_cast<std::uint64_t>(100 + round * kDownloads + i); };
  for (int round = 0; round < repeat; ++round) {
    std::vector<double> listings;
    int finished_during_listings = 0;
    // The clock runs until both the listings and the last download are done. If the downloads end
    // first, the remaining listings count too and lower the throughput shown.
    const double together = seconds_of([&] {
      std::vector<std::future<bool>> downloads;
      for (int i = 0; i < kDownloads; ++i) {
        // Without launch::async the library may put a call off until get(), and the downloads
        // would then run one after another. i is copied because the loop changes it while the
        // threads run; it also gives each download a file of its own.
        downloads.push_back(std::async(std::launch::async, [&, i] {
          return bool(peer.download(consumer, big.string(), (local / ("many-" + std::to_string(i))).string(),
                                    transfer_id(round, i)));
        }));
      }
      // Once every download has reported its first bytes.
      for (int i = 0; i < kDownloads; ++i) {
        must(bool(peer.emitter->wait_for([&](const tab::testing::RecordedEvent& e) {
               return e.name == "sftp:transfer_progress" && e.payload["transfer_id"] == transfer_id(round, i);
             })),
             "progress");
      }
      for (int i = 0; i < kListings; ++i) {
        // Lists the folder that holds big, not the one with the many entries, so the time is
        // mostly the wait for an answer behind the downloads' traffic.
        listings.push_back(seconds_of([&] { must(bool(peer.list(consumer, big.parent_path().string())), "listing"); }));
      }
      // A wait of zero only polls. It has to come before the get() calls below, which block until
      // the downloads end and leave the futures empty. A count above 0 means that some listings
      // may have run beside fewer than eight downloads.
      for (auto& d : downloads) finished_during_listings += d.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
      for (auto& d : downloads) must(d.get(), "download");
    });
    // Once sorted, the nine times have their median at index 9 / 2 = 4 and the slowest at the end.
    // Each round prints its own line; the throughput together is 8 * mib over the round's time, so
    // 8 * 512 MiB in 8 s is 512 MiB/s.
    std::sort(listings.begin(), listings.end());
    std::printf("%d downloads of %zu MiB at once: %.1f MiB/s together (one alone: %.1f MiB/s); %d listings meanwhile: "
                "median %.1f ms, slowest %.1f ms (%d downloads had ended by then)\n",
                kDownloads, mib, kDownloads * static_cast<double>(mib) / together, static_cast<double>(mib) / alone,
                kListings, listings[kListings / 2] * 1e3, listings.back() * 1e3, finished_during_listings);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = 512;
  std::size_t entries = 10000;
  int repeat = 3;
  bool concurrent_only = false;
  // Flags are read in pairs, so a last flag without a value is passed over, and an unknown one is
  // skipped along with its value.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (flag == "--mib") mib = static_cast<std::size_t>(value);
    if (flag == "--entries") entries = static_cast<std::size_t>(value);
    if (flag == "--repeat") repeat = value;
    if (flag == "--concurrent-only") concurrent_only = value != 0;
  }
  ssh_fixture::SshdOptions options = ssh_fixture::one_host_key("ed25519");
  // Declared before the folders and the peer and so destroyed after them: the peer's sessions end
  // while the server still exists.
  Sshd sshd(options);
  lib::testing::TempDir remote;
  lib::testing::TempDir local;
  SftpPeer peer;
  const auto consumer = peer.acquire(ssh::testing::sftp_host(sshd, 1));
  const auto other = peer.acquire(ssh::testing::sftp_host(sshd, 2));
  // Both logins are over before anything is timed, to match the login taken off OpenSSH's times.
  must(peer.wait_available(consumer) && peer.wait_available(other), "SFTP session");
  OpenSsh openssh(sshd.port(), local.path());
  // Our transfers keep 16 requests of 64 KiB in flight; OpenSSH's default
  // is 64 of 32 KiB.
  OpenSsh openssh_our_shape(sshd.port(), local.path(), "-R 16 -B 65536");

  const fs::path listing = remote.path() / "listing";
  fs::create_directory(listing);
  for (std::size_t i = 0; i < entries; ++i) std::ofstream(listing / ("entry-" + std::to_string(i)));
  const fs::path big = remote.path() / "big";
  write_file(big, mib);

  // Leaves before the upload source is written, which this mode does not need.
  if (concurrent_only) return concurrent_downloads(peer, consumer, big, local.path(), mib, repeat);
  const fs::path upload_source = local.path() / "upload-source";
  write_file(upload_source, mib);

  std::printf("%-34s %16s %16s %8s\n", "", "tolmo", "openssh sftp", "ratio");
  row(("listing of " + std::to_string(entries) + " entries").c_str(), 0,
      best_of(repeat,
              [&] {
                auto names = peer.list(consumer, listing.string());
                if (!names) std::fprintf(stderr, "%s\n", ssh::testing::display(names).c_str());
                must(bool(names), "listing");
              }),
      openssh.time("ls -1 " + listing.string(), repeat));
  // Ours makes the temporary file and its folder durable before the rename;
  // `get` syncs nothing, `get -f` the file.
  const std::string get_paths = big.string() + " " + (local.path() / "get").string();
  const std::string get = "get " + get_paths;
  // Measured once and used in two rows, which therefore differ only in OpenSSH's column. Every
  // repeat writes to the same name, so from the second on the target already exists.
  const double download = best_of(
      repeat, [&] { must(bool(peer.download(consumer, big.string(), (local.path() / "down").string())), "download"); });
  row(("download of " + std::to_string(mib) + " MiB (vs get)").c_str(), static_cast<double>(mib), download,
      openssh.time(get, repeat));
  row("  the same, vs get -f", static_cast<double>(mib), download,
      openssh.time("get -f " + get_paths, repeat));
  const std::string put = "put " + upload_source.string() + " " + (remote.path() / "put").string();
  const double upload = best_of(
      repeat, [&] { must(bool(peer.upload(consumer, upload_source.string(), (remote.path() / "up").string())), "upload"); });
  row(("upload of " + std::to_string(mib) + " MiB (vs put)").c_str(), static_cast<double>(mib), upload,
      openssh.time(put, repeat));
  row("  the same, vs put -R 16 -B 65536", static_cast<double>(mib), upload, openssh_our_shape.time(put, repeat));
  // sftp has no command that copies from one server to another, so the relay is set beside a plain
  // get of the same file.
  row(("relay of " + std::to_string(mib) + " MiB (vs get)").c_str(), static_cast<double>(mib),
      best_of(repeat, [&] { must(bool(peer.relay(consumer, big.string(), other, (remote.path() / "relayed").string())), "relay"); }),
      openssh.time(get, repeat));

  // rclone's server answers a READ of 64 KiB with 32 KiB.
  {
    // This server has remote's folder as its root, hence the path /big below instead of the full
    // one.
    sftp_fixture::RcloneServer rclone(remote.path());
    const auto from_rclone = peer.acquire(ssh::testing::host_config(
        rclone.port(), "tolmo", ssh::testing::key_auth(Sshd::client_key_text("ed25519")), rclone.host_fingerprint(), 3));
    must(peer.wait_available(from_rclone), "SFTP session with rclone");
    // A separate object, because the login to this server has to be measured on its own.
    OpenSsh openssh_rclone(rclone.port(), local.path());
    row(("download of " + std::to_string(mib) + " MiB from rclone").c_str(), static_cast<double>(mib),
        best_of(repeat,
                [&] { must(bool(peer.download(from_rclone, "/big", (local.path() / "rclone").string())), "download"); }),
        openssh_rclone.time("get /big " + (local.path() / "get-rclone").string(), repeat));
    // Given back while the server still runs; it goes at the end of this block.
    peer.release(from_rclone);
  }

  // One round, whatever --repeat says, since it alone moves eight times mib.
  concurrent_downloads(peer, consumer, big, local.path(), mib, 1);
  std::printf("ratio: OpenSSH's time over ours (above 1 means we are faster); each figure the best of %d runs,\n"
              "OpenSSH's own login taken off its times.\n",
              repeat);
  return 0;
}
