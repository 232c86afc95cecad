/*
 * Runs an SSH tab on the real engine with a fake in place of the shell task. Text written to the
 * fake goes through the tab and its engine and comes out as events in the recording emitter.
 * Input, key presses, query replies, resizes and closes travel the other way and are recorded by
 * the fake's worker thread. Both directions are asynchronous, so the tests wait for an event or
 * message before they look at its effects.
 */
#include "tab/ssh_tab.h"

#include <gtest/gtest.h>

#include <thread>

#include "tab/tests/tab_test_support.h"

namespace tab {
namespace {

using testing::RecordedEvent;
using testing::TabHarness;
using testing::bytes_of;

// Stands in for the SSH shell task: holds the output channel's sending end
// and records what the tab sends it.
class FakeShellTask {
 public:
  // Makes both channels and keeps all four ends: the worker owns the receiver of the tab's input,
  // while tab_output and tab_input wait here until SshTab moves them into the tab.
  FakeShellTask() {
    auto [out_tx, out_rx] = bounded<TerminalOutput>(OUTPUT_CHANNEL_CAPACITY);
    auto [in_tx, in_rx] = bounded<ShellInput>(SHELL_INPUT_CAPACITY);
    output = std::move(out_tx);
    tab_output = std::move(out_rx);
    tab_input = std::move(in_tx);
    worker_ = std::thread([this, rx = std::move(in_rx)] {
      while (auto message = rx.recv()) {
        // Locked only after recv has returned, so a worker waiting for a message does not block
        // wait_for or closes.
        std::lock_guard lock(mutex_);
        received_.push_back(std::move(*message));
        cv_.notify_all();
      }
    });
  }
  // The worker's loop ends when recv yields nothing, so the senders have to go before the join,
  // which would otherwise not return. Dropping output also tells a tab that is still running that
  // its shell is gone, so that it lets go of its own sender.
  ~FakeShellTask() {
    output.reset();
    tab_input.reset();
    worker_.join();
  }

  void write(std::string_view text) { output.send(TerminalOutput::data(bytes_of(text))); }

  // Searches everything received so far on each wake-up, so a message that came before the call
  // counts too. The match runs under the mutex and must not call back into this class.
  bool wait_for(const std::function<bool(const ShellInput&)>& match) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, lib::testing::kProgressWait, [&] {
      return std::any_of(received_.begin(), received_.end(), match);
    });
  }
  // Compares with the bytes of one whole message: "\r" does not match an earlier "ls\r", and text
  // split over two messages is not found.
  bool wait_for_data(const std::string& text) {
    return wait_for([&](const ShellInput& m) {
      const auto* data = std::get_if<shell_input::Data>(&m);
      return data && std::string(data->bytes.begin(), data->bytes.end()) == text;
    });
  }
  // Counts what has arrived by now without waiting, so wait for the expected message first.
  std::size_t closes() {
    std::lock_guard lock(mutex_);
    return std::count_if(received_.begin(), received_.end(),
                         [](const ShellInput& m) { return std::holds_alternative<shell_input::Close>(m); });
  }

  Sender<TerminalOutput> output;
  Receiver<TerminalOutput> tab_output;
  Sender<ShellInput> tab_input;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<ShellInput> received_;
  std::thread worker_;
};

// The shell is declared after the harness and so destroyed before it: the registry is still there
// while the tab winds down.
struct SshTab {
  TabHarness h;
  FakeShellTask shell;
  std::uint64_t id = 0;

  // The tests depend on these sizes: 5 rows are one page of scrolling. The ends moved out of the
  // shell here cannot be used for a second tab.
  SshTab() {
    id = h.registry->issue_tab_id();
    SshTabRequest request;
    request.id = id;
    request.window_label = "main";
    request.host_id = 12;
    request.host_label = "box";
    request.cols = 20;
    request.rows = 5;
    request.scrollback_lines = 100;
    auto started = spawn_ssh_tab(h.registry, h.services(), request, h.config, std::move(shell.tab_output),
                                 std::move(shell.tab_input));
    EXPECT_TRUE(started);
  }
  // The text must equal a whole row once trailing blanks are removed; part of a row does not
  // match.
  std::optional<RecordedEvent> frame_with(const std::string& row) {
    return h.emitter->wait_for([&](const RecordedEvent& e) { return testing::frame_has_row(e, row); });
  }
};

TEST(SshTab, OutputInputAndClose) {
  SshTab t;
  t.shell.write("hello from box\r\n");
  EXPECT_TRUE(t.frame_with("hello from box"));
  ASSERT_TRUE(t.h.registry->write_input(t.id, bytes_of("ls\r")));
  EXPECT_TRUE(t.shell.wait_for_data("ls\r"));
  ASSERT_TRUE(t.h.registry->write_key(t.id, {"Enter", "press", std::nullopt, 0}));
  EXPECT_TRUE(t.shell.wait_for_data("\r"));
  EXPECT_EQ(t.h.registry->foreground_process(t.id), std::nullopt);
  const auto infos = t.h.registry->list();
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].title, "box");

  ASSERT_TRUE(t.h.registry->close(t.id));
  const auto exit = t.h.wait_exit(t.id);
  ASSERT_TRUE(exit);
  // No label means the event went to every window: close has already taken the tab out of the
  // registry. A tab that ends by itself reports to "main", as the next test shows.
  EXPECT_EQ(exit->label, std::nullopt);
  EXPECT_EQ(exit->payload["status"], 0);
  // The shell task takes the close from its channel on its own thread, so it
  // may land after the exit event.
  EXPECT_TRUE(t.shell.wait_for([](const ShellInput& m) { return std::holds_alternative<shell_input::Close>(m); }));
  EXPECT_EQ(t.shell.closes(), 1u);
}

TEST(SshTab, TheEndOfTheShellEndsTheTabWithoutClosingIt) {
  SshTab t;
  t.shell.output.send(TerminalOutput::end());
  const auto exit = t.h.wait_exit(t.id);
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->label, "main");
  EXPECT_EQ(exit->payload["status"], 0);
  EXPECT_EQ(t.shell.closes(), 0u);
}

TEST(SshTab, ResizeSendsPixelSizes) {
  SshTab t;
  // The pixel size is cells times cell size: 200 * 9 = 1800 wide and 50 * 18 = 900 high.
  ASSERT_TRUE(t.h.registry->resize(t.id, 200, 50, 9, 18));
  EXPECT_TRUE(t.shell.wait_for([](const ShellInput& m) {
    const auto* r = std::get_if<shell_input::Resize>(&m);
    return r && r->pixel_width == 1800 && r->pixel_height == 900 && r->cols == 200 && r->rows == 50;
  }));
  // Both products, 60000 * 100000 and 2 * 3000000000, are 6000000000, beyond 32 bits, and must
  // stop at the largest value instead of wrapping.
  ASSERT_TRUE(t.h.registry->resize(t.id, 60000, 2, 100000, 3000000000u));
  EXPECT_TRUE(t.shell.wait_for([](const ShellInput& m) {
    const auto* r = std::get_if<shell_input::Resize>(&m);
    return r && r->pixel_width == 4294967295u && r->pixel_height == 4294967295u;
  }));
}

TEST(SshTab, ColourQueriesAreAnsweredFromTheTheme) {
  SshTab t;
  {
    std::lock_guard lock(t.h.config->mutex);
    t.h.config->config.theme.background = "#102030";
    t.h.config->config.theme.foreground = "#cdd6f4";
  }
  // Each colour byte is doubled to 16 bits, so 10 becomes 1010. A reply ends the way its query
  // did: BEL for the background, ESC and a backslash for the foreground.
  t.shell.write("\x1b]11;?\x07\x1b]10;?\x1b\\");
  EXPECT_TRUE(t.shell.wait_for_data("\x1b]11;rgb:1010/2020/3030\x07"));
  EXPECT_TRUE(t.shell.wait_for_data("\x1b]10;rgb:cdcd/d6d6/f4f4\x1b\\"));
}

TEST(SshTab, StatusQueriesAreAnsweredThroughTheEngine) {
  SshTab t;
  // After "ab" the cursor stands in row 1, column 3, counted from one, which is what the reply
  // reports.
  t.shell.write("ab\x1b[6n");
  EXPECT_TRUE(t.shell.wait_for_data("\x1b[1;3R"));
}

TEST(SshTab, NotificationsAndBellsGoToTheTabsWindow) {
  SshTab t;
  // The first BEL ends the notification sequence and the second is a bell of its own.
  t.shell.write("\x1b]777;notify;Title;Body\x07\x07");
  const auto note = t.h.emitter->wait_for([](const RecordedEvent& e) { return e.name == "terminal:notification"; });
  ASSERT_TRUE(note);
  EXPECT_EQ(note->label, "main");
  EXPECT_EQ(note->payload.dump(),
            R"({"tab_id":)" + std::to_string(t.id) + R"(,"source":"osc","title":"Title","body":"Body"})");
}

TEST(SshTab, CopySelectionReadsTheScreen) {
  SshTab t;
  t.shell.write("hello world\r\nsecond");
  ASSERT_TRUE(t.frame_with("second"));
  // The start column applies to the first row and the end column to the last: row 0 from column 6
  // is "world", row 1 up to column 4 is "secon".
  const auto text = t.h.registry->copy_selection_text(t.id, 6, 0, 4, 1);
  ASSERT_TRUE(text) << lib::to_string(text.error());
  EXPECT_EQ(text.value(), "world\nsecon");
}

TEST(SshTab, PasteIsBracketedWhenTheProgramAsks) {
  SshTab t;
  t.shell.write("\x1b[?2004hready");
  // Once "ready" is on screen the engine has also handled the mode switch before it, so the paste
  // cannot overtake it.
  ASSERT_TRUE(t.frame_with("ready"));
  ASSERT_TRUE(t.h.registry->write_paste(t.id, bytes_of("a\nb\x1b[201~")));
  // The line feed becomes a carriage return, and the end marker inside the pasted text is dropped,
  // so the only one left is the one that closes the paste.
  EXPECT_TRUE(t.shell.wait_for_data("\x1b[200~a\rb\x1b[201~"));
}

TEST(SshTab, PageUpScrollsAWholeScreen) {
  SshTab t;
  for (int i = 0; i < 30; ++i) t.shell.write("line " + std::to_string(i) + "\r\n");
  ASSERT_TRUE(t.frame_with("line 29"));
  ASSERT_TRUE(t.h.registry->scroll(t.id, {wire::ScrollKindWire::Kind::PageUp, 0}));
  const auto scrolled = t.h.emitter->wait_for([](const RecordedEvent& e) {
    return e.name == "terminal:render" && e.payload["viewport_top"] != e.payload["scrollback_total"].get<int>() - 5;
  });
  ASSERT_TRUE(scrolled);
  // The total includes the screen, so the bottom view starts at total - 5 and one page up at total
  // - 10. Thirty lines and the empty row after them make 31 rows: the top goes from 26 to 21.
  EXPECT_EQ(scrolled->payload["viewport_top"].get<int>(), scrolled->payload["scrollback_total"].get<int>() - 10);
}

TEST(SshTab, ThemeChangesReachTheEnginesColours) {
  SshTab t;
  t.shell.write("\x1b[31mred");
  ASSERT_TRUE(t.frame_with("red"));
  {
    std::lock_guard lock(t.h.config->mutex);
    t.h.config->config.theme.palette[1] = "#123456";
  }
  // Posted after the palette has changed and the lock is released, so the tab handles it with the
  // new colour in place. The red cell is already drawn and has to change without new output.
  t.h.registry->set_window_focused("main", true);
  EXPECT_TRUE(t.h.emitter->wait_for([](const RecordedEvent& e) {
    return e.name == "terminal:render" && e.payload["cells"][0]["fg"] == 0x123456;
  }));
}

TEST(SshTab, NoFramesWhileExiting) {
  SshTab t;
  t.shell.write("first");
  ASSERT_TRUE(t.frame_with("first"));
  t.h.exiting->store(true);
  t.shell.write("\r\nsecond");
  ASSERT_TRUE(t.h.registry->write_input(t.id, bytes_of("x")));
  // The input still gets through, which shows that the tab's loop is running and that the missing
  // frame is due to the exiting flag. The wait below takes its full second when the test passes.
  ASSERT_TRUE(t.shell.wait_for_data("x"));
  EXPECT_FALSE(t.h.emitter->wait_for([](const RecordedEvent& e) { return testing::frame_has_row(e, "second"); },
                                     std::chrono::seconds(1)));
}

}  // namespace
}  // namespace tab
