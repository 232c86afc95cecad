// Keystroke latency through a real shell: the time from the "write_input"
// command carrying one character to the "terminal:render" event whose frame
// shows the shell's echo of it. Measured for a local tab running /bin/sh
// beside /bin/sh on a bare pseudo-terminal, for an SSH tab to the test
// fixture's sshd (running /bin/sh) beside `ssh -tt` to the same server on a
// pseudo-terminal, and for the local tab while another tab runs `yes` (its
// frames are taken and acknowledged as fast as the page would). Prints p50,
// p99 and the maximum, and how many frames a second the flooding tab sent
// meanwhile. Keys are kKeyGap apart, so N keys take about N * 60 ms per row.
//
//   bench_keystroke_latency [--keys N]
#include <unistd.h>

#include <algorithm>
#include <asio/thread_pool.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/keystroke_latency/pty_peer.h"
#include "bench/ssh_bench_support.h"
#include "commands/dispatcher.h"
#include "ssh/connection_pool.h"
#include "tab/binding_tab_engine.h"
#include "tab/event_emitter.h"
#include "tests/ssh_fixture/sshd_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using keystroke_bench::PtyPeer;
using nlohmann::json;

constexpr auto kEchoWait = std::chrono::seconds(10);
// Keys come as a fast typist's do, further apart than the 8 ms the tab
// leaves between frames, so each echo is timed from a settled screen and not
// from the pacing of the frame before.
constexpr auto kKeyGap = std::chrono::milliseconds(30);

// Where one tab's echo is looked for: the cell at the prompt's cursor.
struct Watch {
  std::uint64_t tab_id = 0;
  std::size_t cell = 0;
  std::uint32_t ch = 0;  // 0: the cell blank again
};

// Stands in for the page: acknowledges every frame at once and reports the
// moment a frame of the watched tab shows the watched cell.
class EchoEmitter final : public tab::EventEmitter {
 public:
  std::shared_ptr<tab::TabRegistry> registry;

  lib::Result<void> emit_to(std::string_view, std::string_view event, std::string payload) override {
    see(event, payload);
    return {};
  }
  lib::Result<void> emit_all(std::string_view event, std::string payload) override {
    see(event, payload);
    return {};
  }

  void watch(const Watch& w) {
    std::lock_guard lock(mutex_);
    watch_ = w;
    seen_.reset();
  }
  std::optional<Clock::time_point> wait_seen() {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, kEchoWait, [&] { return seen_.has_value(); });
    return seen_;
  }
  // Frames a tab has sent so far.
  std::uint64_t frames(std::uint64_t tab_id) {
    std::lock_guard lock(mutex_);
    return frame_counts_[tab_id];
  }
  // The first frame of a tab: its cursor is where the prompt ends.
  std::optional<json> wait_frame(std::uint64_t tab_id) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, kEchoWait, [&] { return first_frames_.contains(std::to_string(tab_id)); });
    if (!first_frames_.contains(std::to_string(tab_id))) return std::nullopt;
    return first_frames_[std::to_string(tab_id)];
  }

 private:
  void see(std::string_view event, const std::string& payload) {
    const Clock::time_point now = Clock::now();
    if (event != "terminal:render") return;
    const json frame = json::parse(payload);
    const std::uint64_t id = frame["tab_id"];
    registry->ack_render(id, frame["generation"]);
    std::lock_guard lock(mutex_);
    ++frame_counts_[id];
    if (!first_frames_.contains(std::to_string(id)) && shows_prompt(frame)) first_frames_[std::to_string(id)] = frame;
    if (id != watch_.tab_id || seen_) {
      cv_.notify_all();
      return;
    }
    const auto& cells = frame["cells"];
    if (watch_.cell < cells.size()) {
      const std::uint32_t ch = cells[watch_.cell]["ch"];
      if (ch == watch_.ch || (watch_.ch == 0 && ch == ' ')) seen_ = now;
    }
    cv_.notify_all();
  }

  static bool shows_prompt(const json& frame) {
    const auto& cursor = frame["cursor"];
    return !cursor.is_null() && cursor["x"].get<int>() > 0;
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  Watch watch_;
  std::optional<Clock::time_point> seen_;
  json first_frames_ = json::object();
  std::map<std::uint64_t, std::uint64_t> frame_counts_;
};

struct Backend {
  std::filesystem::path data_dir;
  asio::thread_pool pool{3};
  std::shared_ptr<EchoEmitter> emitter = std::make_shared<EchoEmitter>();
  std::shared_ptr<std::atomic<bool>> exiting = std::make_shared<std::atomic<bool>>(false);
  commands::AppState state;
  std::unique_ptr<commands::Dispatcher> dispatcher;

  Backend() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolmo-latency-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) fail("a temporary data directory could not be made");
    data_dir = pattern;
    ::setenv("TOLMO_DATA_DIR", data_dir.c_str(), 1);
    ::setenv("PS1", "tolmo> ", 1);
    state.registry = std::make_shared<tab::TabRegistry>();
    state.registry->register_window("main", tab::WindowRole::InUse);
    emitter->registry = state.registry;
    state.config = std::make_shared<commands::SharedConfig>();
    state.config->config.shell = "/bin/sh";
    state.config->config.login_shell = false;
    state.url = std::make_shared<const lib::DbUrl>(lib::DbUrl{"sqlite:" + (data_dir / "tolmo.db").string()});
    state.prompts = ssh::new_host_key_prompts();
    auto services = std::make_shared<tab::TabServices>();
    services->emitter = emitter;
    services->engine_factory = tab::binding_tab_engine_factory();
    services->exiting = exiting;
    services->host_name = "bench";
    state.tabs = services;
    state.pool = std::make_shared<ssh::ConnectionPool>(
        ssh::ConnectionServices{emitter, state.prompts, ssh::steady_clock()});
    dispatcher = std::make_unique<commands::Dispatcher>(state, pool.get_executor());
  }
  ~Backend() {
    pool.join();
    std::filesystem::remove_all(data_dir);
  }

  [[noreturn]] static void fail(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(1);
  }

  json call(const std::string& name, const json& args) {
    std::promise<commands::Reply> promise;
    auto answer = promise.get_future();
    dispatcher->invoke(commands::InvokeRequest{name, commands::InvokeBody(args), std::string("main"),
                                               [&promise](commands::Reply reply) { promise.set_value(std::move(reply)); }});
    const commands::Reply reply = answer.get();
    if (!reply.ok) fail(name + " failed: " + reply.json);
    return json::parse(reply.json);
  }

  std::uint64_t spawn() {
    return call("spawn_tab", {{"args", {{"cols", 120}, {"rows", 40}, {"cell_width_px", 8}, {"cell_height_px", 16}}}});
  }
  // An SSH tab that logs in to `sshd` with the fixture's key.
  std::uint64_t connect(const ssh_fixture::Sshd& sshd) {
    const wire::SshConnectConfig login = ssh_bench::key_login(sshd);
    const auto& key = std::get<wire::SshAuthConfig::Key>(login.auth.method);
    const json config = {{"host_id", login.host_id},
                         {"label", login.label},
                         {"hostname", login.hostname},
                         {"port", login.port},
                         {"username", login.username},
                         {"auth", {{"kind", "key"}, {"private_key", key.private_key}, {"passphrase", nullptr}}},
                         {"stored_fingerprint", *login.stored_fingerprint},
                         {"forwards", json::array()},
                         {"disable_sftp", true},
                         {"disable_ssh", false}};
    return call("connect_ssh_host",
                {{"args", {{"config", config}, {"cols", 120}, {"rows", 40}, {"cell_width_px", 8}, {"cell_height_px", 16}}}});
  }
  // The cell where a tab's prompt leaves the cursor.
  std::size_t prompt_cell(std::uint64_t id) {
    const std::optional<json> prompt = emitter->wait_frame(id);
    if (!prompt) fail("the shell of tab " + std::to_string(id) + " showed no prompt within 10 s");
    return (*prompt)["cursor"]["y"].get<std::size_t>() * (*prompt)["cols"].get<std::size_t>() +
           (*prompt)["cursor"]["x"].get<std::size_t>();
  }
  void write(std::uint64_t id, std::string_view text) {
    call("write_input", {{"tabId", id}, {"bytes", std::vector<std::uint8_t>(text.begin(), text.end())}});
  }
};

struct Figures {
  double p50_ms = 0;
  double p99_ms = 0;
  double max_ms = 0;
};

// Types a character and erases it again, keys times: `type` sends one key
// and answers when its echo shows (none after 10 s), `erase` takes it back.
Figures measure(int keys, const std::function<std::optional<Clock::time_point>(char)>& type,
                const std::function<void()>& erase) {
  std::vector<double> latencies;
  for (int i = 0; i < keys; ++i) {
    const char ch = static_cast<char>('a' + i % 26);
    std::this_thread::sleep_for(kKeyGap);
    const Clock::time_point sent = Clock::now();
    const std::optional<Clock::time_point> echoed = type(ch);
    if (!echoed) Backend::fail("no echo within 10 s");
    latencies.push_back(std::chrono::duration<double, std::milli>(*echoed - sent).count());
    std::this_thread::sleep_for(kKeyGap);
    erase();
  }
  std::sort(latencies.begin(), latencies.end());
  const auto at = [&](double q) { return latencies[std::min(latencies.size() - 1, static_cast<size_t>(q * latencies.size()))]; };
  return {at(0.50), at(0.99), latencies.back()};
}

// The echo as a tab's frames show it, in the prompt's cell.
Figures measure_tab(Backend& backend, std::uint64_t id, std::size_t cell, int keys) {
  return measure(
      keys,
      [&](char ch) {
        backend.emitter->watch({id, cell, static_cast<std::uint32_t>(ch)});
        backend.write(id, std::string(1, ch));
        return backend.emitter->wait_seen();
      },
      [&] {
        backend.emitter->watch({id, cell, 0});
        backend.write(id, "\x7f");
        if (!backend.emitter->wait_seen()) Backend::fail("the erased character stayed on screen for 10 s");
      });
}

// The echo as it comes back on the pseudo-terminal's master side; the
// line discipline answers an erase with a backspace.
Figures measure_pty(PtyPeer& peer, int keys) {
  peer.wait_prompt(std::chrono::milliseconds(500));
  return measure(
      keys,
      [&](char ch) {
        peer.write(std::string(1, ch));
        return peer.wait_output(std::string(1, ch));
      },
      [&] {
        peer.write("\x7f");
        if (!peer.wait_output("\b")) Backend::fail("the erase was not echoed within 10 s");
      });
}

void print(const char* what, const Figures& f) {
  std::printf("%-44s p50 %7.3f ms   p99 %7.3f ms   max %7.3f ms\n", what, f.p50_ms, f.p99_ms, f.max_ms);
}

}  // namespace

int main(int argc, char** argv) {
  int keys = 300;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--keys" && i + 1 < argc) {
      keys = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--keys N]\n", argv[0]);
      return 2;
    }
  }
  if (keys <= 0) return 2;
  Backend backend;
  const std::uint64_t typed = backend.spawn();
  const std::size_t cell = backend.prompt_cell(typed);
  print("keystroke echo, local tab, idle", measure_tab(backend, typed, cell, keys));
  {
    PtyPeer bare([] { ::execl("/bin/sh", "sh", static_cast<char*>(nullptr)); });
    print("  /bin/sh on a bare pty", measure_pty(bare, keys));
  }
  {
    // Both clients get the same shell as the local tab, whatever the
    // user's login shell is.
    const ssh_fixture::Sshd sshd(ssh_fixture::one_host_key("ed25519", {"ForceCommand /bin/sh"}));
    const std::uint64_t remote = backend.connect(sshd);
    print("keystroke echo, ssh tab, idle", measure_tab(backend, remote, backend.prompt_cell(remote), keys));
    backend.call("close_tab", {{"tabId", remote}});
    PtyPeer openssh([&] { ssh_bench::exec_openssh(sshd, {"-tt"}); });
    print("  ssh -tt on a pty, same server", measure_pty(openssh, keys));
  }

  const std::uint64_t flooded = backend.spawn();
  if (!backend.emitter->wait_frame(flooded)) Backend::fail("the second shell showed no prompt within 10 s");
  backend.write(flooded, "yes\r");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the flood under way
  const std::uint64_t frames_before = backend.emitter->frames(flooded);
  const Clock::time_point flood_start = Clock::now();
  print("keystroke echo, local tab, yes in another", measure_tab(backend, typed, cell, keys));
  const double seconds = std::chrono::duration<double>(Clock::now() - flood_start).count();
  // The flooding tab's pacing allows at most one frame per 8 ms.
  std::printf("frames of the flooding tab meanwhile: %.1f per second\n",
              static_cast<double>(backend.emitter->frames(flooded) - frames_before) / seconds);
  backend.write(flooded, "\x03");
  for (const std::uint64_t id : {typed, flooded}) backend.call("close_tab", {{"tabId", id}});
  return 0;
}
