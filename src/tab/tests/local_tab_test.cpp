/*
 * Runs real programs in local tabs, either /bin/sh or small scripts, and checks what comes back as
 * recorded events and registry answers. A test builds a harness, spawns a tab, types into it
 * through the registry and waits on the emitter for a frame with the expected text. The program
 * runs at its own pace, so each step that depends on an earlier one first waits for a visible sign
 * of it, such as a prompt or a printed word. Where an old frame could pass for a new one, the
 * generation number tells them apart.
 */
#include "tab/local_spawn.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <thread>

#include "lib/tests/test_env.h"
#include "tab/tests/forwarding_engine.h"
#include "tab/tests/tab_test_support.h"

namespace tab {
namespace {

using lib::testing::TempDir;
using testing::RecordedEvent;
using testing::TabHarness;
using testing::bytes_of;

// The script lives inside `dir`, so the TempDir has to outlive the program that runs it. The
// returned path serves as the tab's shell.
std::string make_script(const TempDir& dir, const std::string& name, const std::string& body) {
  const auto path = dir.path() / name;
  lib::testing::write_text(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path.string();
}

// All tabs made here have a grid of 40 x 10 cells, and the tests that resize keep that grid.
// Without `cwd` the request names no directory and leaves the choice to the spawn.
lib::Result<std::uint64_t> spawn(TabHarness& h, std::optional<std::string> shell,
                                 std::optional<std::string> cwd = std::nullopt) {
  LocalTabRequest request;
  request.window_label = "main";
  request.cols = 40;
  request.rows = 10;
  request.shell = std::move(shell);
  request.scrollback_lines = 100;
  request.cwd = std::move(cwd);
  return spawn_local_tab(h.registry, h.services(), request, h.config);
}

// An interactive /bin/sh with a known prompt, once the prompt shows: the
// shell discards what is typed before it sets the terminal up.
lib::Result<std::uint64_t> start_shell(TabHarness& h) {
  // The shell inherits PS1 from the test process, so it must be set before the spawn. The old
  // value returns when this function ends, after the wait for the prompt.
  lib::testing::ScopedEnv prompt("PS1", "tolmo> ");
  auto id = spawn(h, "/bin/sh");
  if (id) h.emitter->wait_for([](const RecordedEvent& e) { return testing::frame_has_row(e, "tolmo>"); });
  return id;
}

TEST(LocalTab, EchoedOutputReachesAFrameAndExitStatusIsReported) {
  TabHarness h;
  auto id = start_shell(h);
  ASSERT_TRUE(id) << lib::to_string(id.error());
  // A carriage return is what the Enter key sends; the pseudo-terminal turns it into the line feed
  // that ends the shell's input line.
  ASSERT_TRUE(h.registry->write_input(id.value(), bytes_of("echo hi\r")));
  EXPECT_TRUE(h.emitter->wait_for([](const RecordedEvent& e) { return testing::frame_has_row(e, "hi"); }));
  auto frame = h.emitter->wait_for([](const RecordedEvent& e) { return e.name == "terminal:render"; });
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->label, "main");
  EXPECT_EQ(frame->payload["tab_id"], id.value());

  ASSERT_TRUE(h.registry->write_input(id.value(), bytes_of("exit 3\r")));
  const auto exit = h.wait_exit(id.value());
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->label, "main");
  // Comparing the dumped text instead of single fields also pins the order of the keys and rules
  // out extra ones.
  EXPECT_EQ(exit->payload.dump(), R"({"tab_id":)" + std::to_string(id.value()) + R"(,"status":3})");
  // The handle stays until the page forgets the tab, but it takes no input.
  EXPECT_EQ(h.registry->list().size(), 1u);
  const auto refused = h.registry->write_input(id.value(), bytes_of("x"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(lib::to_string(refused.error()), "tab " + std::to_string(id.value()) + " not found");
  h.registry->forget(id.value());
  EXPECT_TRUE(h.registry->list().empty());
}

TEST(LocalTab, CtrlCStopsAFloodingProgram) {
  TabHarness h;
  auto id = start_shell(h);
  ASSERT_TRUE(id) << lib::to_string(id.error());
  ASSERT_TRUE(h.registry->write_input(id.value(), bytes_of("yes\r")));
  const auto flooding =
      h.emitter->wait_for([](const RecordedEvent& e) { return testing::frame_has_row(e, "y"); });
  ASSERT_TRUE(flooding);
  // Frames from before `yes` show the prompt too. Only a frame with a higher generation than this
  // flooding one proves that the shell came back.
  const std::uint64_t seen = flooding->payload["generation"];
  // Byte 3 is Ctrl-C: the pseudo-terminal turns it into SIGINT for the foreground program, here
  // `yes`, and the interactive shell survives.
  ASSERT_TRUE(h.registry->write_input(id.value(), bytes_of("\x03")));
  // The terminal discards input typed before the interrupt lands, so wait
  // for the shell's prompt first.
  EXPECT_TRUE(h.emitter->wait_for([seen](const RecordedEvent& e) {
    return testing::frame_has_row(e, "tolmo>") && e.payload["generation"] > seen;
  }));
  ASSERT_TRUE(h.registry->write_input(id.value(), bytes_of("echo stopped\r")));
  EXPECT_TRUE(h.emitter->wait_for([](const RecordedEvent& e) { return testing::frame_has_row(e, "stopped"); }));
  ASSERT_TRUE(h.registry->close(id.value()));
  EXPECT_TRUE(h.wait_exit(id.value()));
}

// A running digest of bytes: count and FNV-1a.
struct ByteDigest {
  std::uint64_t count = 0;
  std::uint64_t hash = 14695981039346656037ull;

  // The result depends on the bytes and their order, not on how they are split into calls. One
  // side can therefore add single bytes and the other whole chunks and still compare equal.
  void add(std::span<const std::uint8_t> bytes) {
    count += bytes.size();
    // The XOR comes before the multiplication, which is what sets FNV-1a apart from FNV-1. The
    // product wraps modulo 2^64, as unsigned arithmetic defines.
    for (const std::uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  }
  friend bool operator==(const ByteDigest&, const ByteDigest&) = default;
};

// Digests every byte the tab feeds to its terminal.
class DigestingEngine final : public testing::ForwardingEngine {
 public:
  // The digest is shared because the test reads it after the tab has destroyed this engine.
  DigestingEngine(std::unique_ptr<TabEngine> inner, std::shared_ptr<ByteDigest> digest)
      : ForwardingEngine(std::move(inner)), digest_(std::move(digest)) {}
  void vt_write(std::span<const std::uint8_t> bytes) override {
    // Nothing locks the digest: the test may read it only once the tab has reported its exit.
    digest_->add(bytes);
    ForwardingEngine::vt_write(bytes);
  }

 private:
  std::shared_ptr<ByteDigest> digest_;
};

// Megabytes of output pass the reader, the output channel (full most of the
// time, so the program is held back) and the loop between frames; the
// terminal receives exactly what the program wrote, line feeds turned into
// CR LF by the pseudo-terminal.
TEST(LocalTab, EveryByteOfALargeCatReachesTheTerminal) {
  TabHarness h;
  TempDir dir;
  std::string text;
  for (std::size_t line = 0; text.size() < (4u << 20); ++line) {
    text += "line " + std::to_string(line) + ": " + std::string(line % 190, static_cast<char>('a' + line % 26)) + "\n";
  }
  lib::testing::write_text(dir.path() / "output.txt", text);
  // With `exec`, cat takes the place of the shell, so the reported exit status is cat's own.
  const std::string cat = make_script(dir, "cat-output", "exec cat '" + (dir.path() / "output.txt").string() + "'\n");
  ByteDigest expected;
  for (const char c : text) {
    // Each line feed counts as two bytes here, so the expected count is the size of the text plus
    // its number of lines.
    if (c == '\n') expected.add(bytes_of("\r"));
    expected.add(bytes_of(std::string_view(&c, 1)));
  }

  auto digest = std::make_shared<ByteDigest>();
  TabServices services = h.services();
  // The tab gets the real engine wrapped in the digesting one, so the bytes are still parsed as
  // usual. The lambda holds its own reference to the digest, and an engine that cannot be made
  // passes its error on.
  services.engine_factory = [digest](std::uint16_t cols, std::uint16_t rows,
                                     std::uint64_t max_scrollback) -> VtResult<std::unique_ptr<TabEngine>> {
    auto inner = binding_tab_engine_factory()(cols, rows, max_scrollback);
    if (!inner.ok()) return inner.error();
    return std::unique_ptr<TabEngine>(std::make_unique<DigestingEngine>(std::move(inner).value(), digest));
  };
  LocalTabRequest request;
  request.window_label = "main";
  request.cols = 40;
  request.rows = 10;
  request.shell = cat;
  request.scrollback_lines = 100;
  auto id = spawn_local_tab(h.registry, services, request, h.config);
  ASSERT_TRUE(id) << lib::to_string(id.error());
  const auto exit = h.wait_exit(id.value());
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->payload["status"], 0);
  // The tab's thread dropped its engine before it reported the end.
  EXPECT_EQ(digest->count, expected.count);
  EXPECT_TRUE(*digest == expected);
}

TEST(LocalTab, AProgramFloodingStatusQueriesWithoutReadingCanBeClosed) {
  TabHarness h;
  TempDir dir;
  // `ESC [6n` asks the terminal for the cursor position, and the answer arrives as input to the
  // program. This loop never reads, so the answers have nowhere to go.
  const std::string flood = make_script(dir, "flood", "while :; do printf '\\033[6n'; done\n");
  auto id = spawn(h, flood);
  ASSERT_TRUE(id) << lib::to_string(id.error());
  // Input the program never reads piles up behind the query replies.
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(h.registry->write_input(id.value(), bytes_of("typed ahead\r")));
  ASSERT_TRUE(h.emitter->wait_for([](const RecordedEvent& e) { return e.name == "terminal:render"; }));
  ASSERT_TRUE(h.registry->close(id.value()));
  const auto exit = h.wait_exit(id.value());
  ASSERT_TRUE(exit);
  // Closed tabs have no window any more: the end goes to every window.
  EXPECT_EQ(exit->label, std::nullopt);
  // The loop has no end of its own, so a status other than 0 shows that closing the tab ended it.
  EXPECT_NE(exit->payload["status"], 0);
}

TEST(LocalTab, ForegroundProcessNamesTheProgramInFrontOfTheShell) {
  TabHarness h;
  auto id = start_shell(h);
  ASSERT_TRUE(id) << lib::to_string(id.error());
  // With the shell itself in front there is no program to name.
  EXPECT_EQ(h.registry->foreground_process(id.value()), std::nullopt);
  ASSERT_TRUE(h.registry->write_input(id.value(), bytes_of("sleep 30\r")));
  std::optional<wire::ForegroundProcess> process;
  // Polls for at most 300 x 20 ms, about 6 seconds, well within the 30 seconds that `sleep` stays
  // in front.
  for (int attempt = 0; attempt < 300 && !(process && process->name == "sleep"); ++attempt) {
    // Between fork and exec the child still carries the shell's name.
    process = h.registry->foreground_process(id.value());
    if (!process || process->name != "sleep") std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(process);
  EXPECT_EQ(process->name, "sleep");
  EXPECT_GT(process->pid, 1);
  ASSERT_TRUE(h.registry->close(id.value()));
  EXPECT_TRUE(h.wait_exit(id.value()));
}

TEST(LocalTab, WorkingDirectoryFallsBackToTheShellProcess) {
  TabHarness h;
  TempDir dir;
  auto id = spawn(h, "/bin/sh", dir.path().string());
  ASSERT_TRUE(id) << lib::to_string(id.error());
  std::optional<std::string> cwd;
  // An empty or different answer counts as "not yet" until the attempts run out. The test sends no
  // directory report, so the answer has to come from the process.
  for (int attempt = 0; attempt < 300 && cwd != dir.path().string(); ++attempt) {
    cwd = h.registry->terminal_cwd(id.value());
    if (cwd != dir.path().string()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(cwd, dir.path().string());
  ASSERT_TRUE(h.registry->close(id.value()));
  EXPECT_TRUE(h.wait_exit(id.value()));
}

TEST(LocalTab, ClosingKillsAShellThatIgnoresHangUps) {
  TabHarness h;
  TempDir dir;
  // "ready" is printed after the trap is set, so a frame with it proves that both signals are
  // ignored. Closing earlier could let the hang-up end the script. The `sleep` children inherit
  // the ignored signals.
  const std::string stubborn = make_script(dir, "stubborn", "trap '' HUP TERM\necho ready\nwhile :; do sleep 1; done\n");
  auto id = spawn(h, stubborn);
  ASSERT_TRUE(id) << lib::to_string(id.error());
  ASSERT_TRUE(h.emitter->wait_for([](const RecordedEvent& e) { return testing::frame_has_row(e, "ready"); }));
  ASSERT_TRUE(h.registry->close(id.value()));
  const auto exit = h.wait_exit(id.value());
  ASSERT_TRUE(exit);
  // Death by a signal is reported the way shells do it, as 128 plus the signal number: 128 + 9 =
  // 137 for SIGKILL.
  EXPECT_EQ(exit->payload["status"], 128 + SIGKILL);
}

TEST(LocalTab, ReportedWorkingDirectoryIsStoredWhenItExists) {
  TabHarness h;
  TempDir dir;
  auto id = start_shell(h);
  ASSERT_TRUE(id) << lib::to_string(id.error());
  // The missing directory is reported first and the real one second, in one input line. The shell
  // was not started in `dir`, so its path can only come from the report. The quotes in
  // `re''ported` keep the echoed command from containing the word that the test waits for.
  const std::string report = "printf '\\033]7;file://localhost/no/such/dir\\007'; printf '\\033]7;file://localhost" +
                             dir.path().string() + "\\007'; echo re''ported\r";
  ASSERT_TRUE(h.registry->write_input(id.value(), bytes_of(report)));
  ASSERT_TRUE(h.emitter->wait_for([](const RecordedEvent& e) { return testing::frame_has_row(e, "reported"); }));
  EXPECT_EQ(h.registry->terminal_cwd(id.value()), dir.path().string());
  // A relative directory names no place the program is in.
  ASSERT_TRUE(h.registry->write_input(id.value(), bytes_of("printf '\\033]9;9;\".\"\\007'; echo re''lative\r")));
  ASSERT_TRUE(h.emitter->wait_for([](const RecordedEvent& e) { return testing::frame_has_row(e, "relative"); }));
  EXPECT_EQ(h.registry->terminal_cwd(id.value()), dir.path().string());
  ASSERT_TRUE(h.registry->close(id.value()));
  EXPECT_TRUE(h.wait_exit(id.value()));
}

// Cells form one flat list, row by row, so on the first row the index equals the column. The
// colour is a number of the form 0xRRGGBB.
std::uint32_t cell_fg(const RecordedEvent& frame, std::size_t index) { return frame.payload["cells"][index]["fg"]; }

TEST(LocalTab, ThemeColoursReachFramesAndFollowAThemeChange) {
  TabHarness h;
  TempDir dir;
  {
    // The tab is given this same config, so changes are made under its mutex, and the block
    // releases it before the spawn.
    std::lock_guard lock(h.config->mutex);
    h.config->config.theme.palette[1] = "#ff0000";
    h.config->config.theme.palette[2] = "#00ff00";
  }
  // Red from the theme, green redefined by the program itself.
  const std::string paint = make_script(
      dir, "paint", "printf '\\033]4;2;rgb:12/34/56\\033\\\\\\033[31mR\\033[32mG\\033[0m\\n'\nexec sleep 30\n");
  auto id = spawn(h, paint);
  ASSERT_TRUE(id) << lib::to_string(id.error());
  const auto painted = h.emitter->wait_for([](const RecordedEvent& e) { return testing::frame_has_row(e, "RG"); });
  ASSERT_TRUE(painted);
  EXPECT_EQ(cell_fg(*painted, 0), 0xFF0000u);
  EXPECT_EQ(cell_fg(*painted, 1), 0x123456u);

  {
    std::lock_guard lock(h.config->mutex);
    h.config->config.theme.palette[1] = "#0000ff";
    h.config->config.theme.palette[2] = "#ffff00";
  }
  // The text "RG" stays the same through the theme change, so only the generation can show that a
  // frame is newer.
  const std::uint64_t seen = painted->payload["generation"];
  // The grid keeps its size; this is the one call to the tab between the theme change and the wait
  // for a new frame.
  ASSERT_TRUE(h.registry->resize(id.value(), 40, 10, 8, 16));
  const auto repainted = h.emitter->wait_for([seen](const RecordedEvent& e) {
    return testing::frame_has_row(e, "RG") && e.payload["generation"] > seen;
  });
  ASSERT_TRUE(repainted);
  // R was printed before the change and still takes the new red, so its colour is looked up from
  // the palette when the frame is made. G keeps the value the program set.
  EXPECT_EQ(cell_fg(*repainted, 0), 0x0000FFu);
  EXPECT_EQ(cell_fg(*repainted, 1), 0x123456u);
  ASSERT_TRUE(h.registry->close(id.value()));
  EXPECT_TRUE(h.wait_exit(id.value()));
}

bool frame_shows(const RecordedEvent& e, const std::string& text) {
  // Other events, such as the exit, carry no rows to search.
  if (e.name != "terminal:render") return false;
  for (const auto& row : testing::frame_rows(e.payload)) {
    // A match inside a row is enough, which the hexadecimal dump needs because od starts its lines
    // with a space.
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(LocalTab, MouseReportsUseTheCellSizeOfTheLastResize) {
  TabHarness h;
  TempDir dir;
  // Asks for button tracking with pixel reports and shows the first report
  // it reads in hexadecimal.
  const std::string reader = make_script(
      dir, "reader",
      "stty -icanon -echo\nprintf '\\033[?1002h\\033[?1016hready\\n'\nhead -c 11 | od -An -tx1\nexec sleep 30\n");
  auto id = spawn(h, reader);
  ASSERT_TRUE(id) << lib::to_string(id.error());
  // The script prints "ready" after stty and after both mode requests, so once it shows, the
  // terminal has already handled them. A press sent sooner could go unreported.
  ASSERT_TRUE(h.emitter->wait_for([](const RecordedEvent& e) { return testing::frame_has_row(e, "ready"); }));
  ASSERT_TRUE(h.registry->resize(id.value(), 40, 10, 9, 18));
  wire::MouseEventWire press;
  press.action = "press";
  // Column and row count from 0. Cell (3, 2) starts at pixel (27, 36), and half a cell further is
  // (31.5, 45), reported as 32 and 45. That report is 11 bytes long, which is what `head -c 11`
  // waits for.
  press.button = 0;
  press.col = 3;
  press.row = 2;
  ASSERT_TRUE(h.registry->write_mouse(id.value(), press));
  // "\x1b[<0;32;45M": the middle of cell (3, 2) in 9 x 18 pixel cells.
  EXPECT_TRUE(h.emitter->wait_for(
      [](const RecordedEvent& e) { return frame_shows(e, "1b 5b 3c 30 3b 33 32 3b 34 35 4d"); }));
  ASSERT_TRUE(h.registry->close(id.value()));
  EXPECT_TRUE(h.wait_exit(id.value()));
}

// Splits the output of `env -0`, where a zero byte ends each entry, so values may contain line
// feeds. "A=1", "B=x=y" gives A as "1" and B as "x=y", because only the first '=' separates. A
// repeated name keeps its last value.
std::map<std::string, std::string> parse_env0(const std::string& dump) {
  std::map<std::string, std::string> vars;
  std::size_t start = 0;
  while (start < dump.size()) {
    const std::size_t end = dump.find('\0', start);
    // Without a closing zero byte `end` is npos, and substr cuts the oversized length down to the
    // rest of the text.
    const std::string entry = dump.substr(start, end - start);
    const std::size_t eq = entry.find('=');
    vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    // Going on would compute npos + 1, which wraps to 0 and would start the loop over from the
    // beginning.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return vars;
}

TEST(LocalTab, TheShellSeesTheEnvironmentPolicy) {
  TabHarness h;
  TempDir dir;
  const std::string out = (dir.path() / "out").string();
  std::filesystem::create_directories(out);
  // The script ends by itself, so the exit event also means that both files are complete and can
  // be read.
  const std::string shell = make_script(dir, "dump", "env -0 > \"$DUMP_TO/env\"; pwd > \"$DUMP_TO/pwd\"\n");
  lib::testing::ScopedEnv dump("DUMP_TO", out);
  lib::testing::ScopedEnv term("TERM", "dumb");
  lib::testing::ScopedEnv program("TERM_PROGRAM", "other");
  lib::testing::ScopedEnv kitty("KITTY_PID", "42");
  lib::testing::ScopedEnv vte("VTE_VERSION", "7000");
  lib::testing::ScopedEnv appdir("APPDIR", "/tmp/.mount_x");
  // Three entries: one under APPDIR, an empty one between the colons, and /usr/lib. Only the last
  // may reach the shell.
  lib::testing::ScopedEnv libs("LD_LIBRARY_PATH", "/tmp/.mount_x/usr/lib::/usr/lib");
  lib::testing::ScopedEnv appimage("APPIMAGE", "/opt/x.AppImage");
  auto id = spawn(h, shell, dir.path().string());
  ASSERT_TRUE(id) << lib::to_string(id.error());
  const auto exit = h.wait_exit(id.value());
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->payload["status"], 0);
  const auto vars = parse_env0(lib::testing::read_text(std::filesystem::path(out) / "env"));
  EXPECT_EQ(vars.at("TERM"), "xterm-256color");
  EXPECT_EQ(vars.at("COLORTERM"), "truecolor");
  EXPECT_EQ(vars.at("TERM_PROGRAM"), "tolmo");
  EXPECT_EQ(vars.at("TERM_PROGRAM_VERSION"), "0.7.5");
  EXPECT_EQ(vars.at("LD_LIBRARY_PATH"), "/usr/lib");
  for (const char* gone : {"KITTY_PID", "VTE_VERSION", "APPDIR", "APPIMAGE"}) EXPECT_EQ(vars.count(gone), 0u) << gone;
  EXPECT_EQ(lib::testing::read_text(std::filesystem::path(out) / "pwd"), dir.path().string() + "\n");
}

TEST(LocalTab, AFailedSpawnStillConsumesATabId) {
  TabHarness h;
  TempDir dir;
  const std::string shell = make_script(dir, "shell", "exit 0\n");
  // This spawn succeeds, whatever its name says; its id is the base for the count at the end.
  auto failed = spawn(h, shell, std::nullopt);
  ASSERT_TRUE(failed);
  h.wait_exit(failed.value());
  // The shell is the same as before and the request names no directory, so the missing home is the
  // only thing that differs from the spawn that worked.
  lib::testing::ScopedEnv home("HOME", (dir.path() / "missing").string());
  auto broken = spawn(h, shell);
  ASSERT_FALSE(broken);
  EXPECT_TRUE(lib::to_string(broken.error()).starts_with("pty error: spawn ")) << lib::to_string(broken.error());
  // If the first tab got id 1, the failed spawn used up 2 and the next id issued is 3.
  EXPECT_EQ(h.registry->issue_tab_id(), failed.value() + 2);
}

}  // namespace
}  // namespace tab
