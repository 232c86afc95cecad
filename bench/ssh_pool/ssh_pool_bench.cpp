// Shell tabs on one pooled connection to a local sshd, beside OpenSSH's own
// client in the same run:
//   - the first byte of the remote prompt in a new tab (new connection),
//     next to `ssh -tt` to the same server, once with OpenSSH's own choice
//     of key exchange (sntrup761x25519-sha512) and once with the one libssh
//     negotiates (curve25519-sha256);
//   - a second tab on the connection that is already up;
//   - the CPU time of the process while 20 tabs sit idle.
//
//   bench_ssh_pool [--repeat N] [--idle-seconds N]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/ssh_bench_support.h"
#include "ssh/connection_pool.h"
#include "ssh/shell_task.h"
#include "tests/ssh_fixture/sshd_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using ssh_fixture::Sshd;

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

struct Tab {
  tab::Sender<tab::ShellInput> input;
  tab::Receiver<tab::TerminalOutput> output;
};

Tab open_tab(ssh::ConnectionPool& pool, const wire::SshConnectConfig& config) {
  auto [tx, rx] = tab::bounded<tab::TerminalOutput>(tab::OUTPUT_CHANNEL_CAPACITY);
  Tab t;
  t.output = std::move(rx);
  t.input = pool.open_shell(config, std::move(tx), 80, 24);
  return t;
}

// Milliseconds until the first remote byte after the connected line.
double first_prompt_byte(Tab& t, Clock::time_point start) {
  const std::string connected = ssh::shell_lines::connected();
  std::string seen;
  for (;;) {
    auto chunk = t.output.recv_until(Clock::now() + 30s);
    if (!chunk || chunk->is_end()) std::fprintf(stderr, "tab ended: %s\n", seen.c_str()), std::exit(1);
    seen.append(chunk->chunk->begin(), chunk->chunk->end());
    const auto at = seen.find(connected);
    if (at != std::string::npos && seen.size() > at + connected.size()) return ms_since(start);
  }
}

void close_tab(Tab& t) {
  t.input.send(tab::shell_input::Close{});
  while (auto chunk = t.output.recv_until(Clock::now() + 10s)) {
    if (chunk->is_end()) break;
  }
}

// Milliseconds until `ssh -tt` with `extra` options prints its first byte
// (the remote prompt).
double openssh_first_byte(const Sshd& sshd, const std::vector<std::string>& extra) {
  int out[2];
  if (::pipe(out) != 0) std::exit(1);
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    std::vector<std::string> args = extra;
    args.push_back("-tt");
    ssh_bench::exec_openssh(sshd, args);
  }
  ::close(out[1]);
  char byte = 0;
  const bool got = ::read(out[0], &byte, 1) == 1;
  const double ms = ms_since(start);
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  ::close(out[0]);
  if (!got) std::fprintf(stderr, "ssh printed nothing\n"), std::exit(1);
  return ms;
}

double cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return secs(usage.ru_utime) + secs(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  const int repeat = ssh_bench::flag_value(argc, argv, "repeat", 5);
  const int idle_seconds = ssh_bench::flag_value(argc, argv, "idle-seconds", 10);
  // OpenSSH allows 10 sessions per connection unless told otherwise.
  Sshd sshd(ssh_fixture::one_host_key("ed25519", {"MaxSessions 32"}));
  auto pool = std::make_shared<ssh::ConnectionPool>(ssh::ConnectionServices{nullptr, ssh::new_host_key_prompts(), ssh::steady_clock()});
  const auto config = ssh_bench::key_login(sshd);

  const std::vector<std::string> our_kex = {"-o", "KexAlgorithms=curve25519-sha256"};
  double best_first = 1e30, best_openssh = 1e30, best_openssh_our_kex = 1e30, best_second = 1e30;
  for (int i = 0; i < repeat; ++i) {
    best_openssh = std::min(best_openssh, openssh_first_byte(sshd, {}));
    best_openssh_our_kex = std::min(best_openssh_our_kex, openssh_first_byte(sshd, our_kex));
    auto start = Clock::now();
    Tab first = open_tab(*pool, config);
    best_first = std::min(best_first, first_prompt_byte(first, start));
    start = Clock::now();
    Tab second = open_tab(*pool, config);
    best_second = std::min(best_second, first_prompt_byte(second, start));
    close_tab(second);
    close_tab(first);
  }
  std::printf("%-44s %10s\n", "", "best ms");
  std::printf("%-44s %10.1f\n", "first prompt byte, new connection", best_first);
  std::printf("%-44s %10.1f\n", "first byte of ssh -tt", best_openssh);
  std::printf("%-44s %10.1f\n", "  difference (goal: at most 150)", best_first - best_openssh);
  std::printf("%-44s %10.1f\n", "first byte of ssh -tt, curve25519-sha256", best_openssh_our_kex);
  std::printf("%-44s %10.1f\n", "  difference", best_first - best_openssh_our_kex);
  std::printf("%-44s %10.1f\n", "second tab on a live connection", best_second);

  std::vector<Tab> idle;
  for (int i = 0; i < 20; ++i) {
    idle.push_back(open_tab(*pool, config));
    first_prompt_byte(idle.back(), Clock::now());
  }
  std::this_thread::sleep_for(1s);
  const double cpu_before = cpu_seconds();
  const auto wall_start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(idle_seconds));
  const double wall = std::chrono::duration<double>(Clock::now() - wall_start).count();
  std::printf("%-44s %9.3f%%\n", "CPU of 20 idle tabs (goal: below 1%)", 100.0 * (cpu_seconds() - cpu_before) / wall);
  for (Tab& t : idle) close_tab(t);
  return 0;
}
