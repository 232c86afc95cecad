/*
 * Tests the registry without running any tab: each fake tab is a handle in the registry plus the
 * receiving end of its channel. What the registry posts is read straight from that inbox. Calls
 * that need an answer block their caller, so a second thread plays the tab for them. The window
 * tests follow labels through registration, reserve, use and closing, and check which tabs may be
 * drawn.
 */
#include "tab/tab_registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

namespace tab {
namespace {

// Keep this alive for as long as the tab should exist: once the inbox is gone, posting to the tab
// fails as if it were absent. The directory slot is shared with the handle, so a test can store
// into it later.
struct FakeTab {
  Receiver<TabMsg> inbox;
  std::shared_ptr<CwdSlot> cwd = std::make_shared<CwdSlot>();
};

// Does not register the window, so a tab can carry a label the registry has no window for. The
// handle gets a copy of the sender and the local one dies on return, which leaves the registry's
// as the only one.
FakeTab add_tab(TabRegistry& registry, std::uint64_t id, const std::string& label, TabKind kind = TabKind::Terminal,
                std::optional<std::uint32_t> pid = std::nullopt) {
  auto [tx, rx] = unbounded<TabMsg>();
  FakeTab tab{std::move(rx)};
  TabHandle handle;
  handle.id = id;
  handle.kind = kind;
  handle.sender = tx;
  handle.child_pid = pid;
  handle.cwd_slot = tab.cwd;
  handle.window_label = label;
  if (kind == TabKind::Ssh) handle.host_label = "box";
  registry.insert(id, std::move(handle));
  return tab;
}

// Empties the inbox as it counts and throws other messages away, so a second call sees only what
// came in since. It stops when no message is ready and does not wait.
std::size_t count_closes(const Receiver<TabMsg>& inbox) {
  std::size_t n = 0;
  for (auto m = inbox.try_recv(); m.status == TryRecvStatus::Value; m = inbox.try_recv()) {
    n += std::holds_alternative<msg::Close>(*m.value);
  }
  return n;
}

TEST(TabRegistry, IdsCountFromOneAndAreUniqueAcrossThreads) {
  TabRegistry registry;
  EXPECT_EQ(registry.issue_tab_id(), 1u);
  std::vector<std::uint64_t> a, b;
  // Each thread fills its own vector, so only the registry is shared. After the joins the ids are
  // merged and sorted, which puts any duplicate next to its twin.
  std::thread one([&] { for (int i = 0; i < 500; ++i) a.push_back(registry.issue_tab_id()); });
  std::thread two([&] { for (int i = 0; i < 500; ++i) b.push_back(registry.issue_tab_id()); });
  one.join();
  two.join();
  a.insert(a.end(), b.begin(), b.end());
  std::sort(a.begin(), a.end());
  EXPECT_EQ(std::adjacent_find(a.begin(), a.end()), a.end());
}

TEST(TabRegistry, PostingReachesTheTabOrNamesTheMissingOne) {
  TabRegistry registry;
  FakeTab tab = add_tab(registry, 4, "main");
  ASSERT_TRUE(registry.write_input(4, {'x'}));
  ASSERT_TRUE(registry.resize(4, 80, 24, 9, 18));
  const auto first = tab.inbox.try_recv();
  EXPECT_EQ(std::get<msg::Input>(*first.value).bytes, Bytes{'x'});
  // This is the position of the resize message in the TabMsg variant, so reordering its
  // alternatives breaks this check.
  EXPECT_EQ(tab.inbox.try_recv().value->index(), 3u);
  const auto missing = registry.write_key(9, {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(lib::to_string(missing.error()), "tab 9 not found");
  // A tab whose thread ended (its receiver gone) counts as absent.
  tab.inbox.reset();
  EXPECT_EQ(lib::to_string(registry.write_paste(4, {'y'}).error()), "tab 4 not found");
  // Acknowledging returns no error: for a tab whose thread has ended and for an unknown id the
  // calls just have to come back.
  registry.ack_render(4, 1);
  registry.ack_render(9, 1);
}

TEST(TabRegistry, CloseSendsOnceAndForgetSendsNothing) {
  TabRegistry registry;
  FakeTab tab = add_tab(registry, 1, "main");
  FakeTab other = add_tab(registry, 2, "main");
  EXPECT_TRUE(registry.close(1));
  // The first close takes the tab out of the registry, so this one finds nothing to send to and
  // still succeeds, as does closing the unknown 77.
  EXPECT_TRUE(registry.close(1));
  EXPECT_TRUE(registry.close(77));
  EXPECT_EQ(count_closes(tab.inbox), 1u);
  // Forgetting removes the tab without a message, and doing it twice is harmless.
  registry.forget(2);
  registry.forget(2);
  EXPECT_EQ(count_closes(other.inbox), 0u);
  EXPECT_TRUE(registry.list().empty());
}

TEST(TabRegistry, CopyAnswerOrTimeOutText) {
  TabRegistry registry;
  FakeTab tab = add_tab(registry, 5, "main");
  // The copy call blocks until the reply comes, so the answer must come from another thread,
  // started before the call.
  std::thread answer([&] {
    auto m = tab.inbox.recv();
    auto& copy = std::get<msg::CopySelection>(*m);
    EXPECT_EQ(copy.end_row, 9u);
    copy.reply.send("text");
  });
  const auto text = registry.copy_selection_text(5, 0, 0, 3, 9);
  answer.join();
  ASSERT_TRUE(text);
  EXPECT_EQ(text.value(), "text");

  // A tab that never answers.
  const auto late = registry.copy_selection_text(5, 0, 0, 1, 1);
  // The inbox still exists, so the request is delivered and stays unread; the error is therefore
  // the time-out after the full 5 s, not "not found".
  ASSERT_FALSE(late);
  EXPECT_TRUE(late.error().is<lib::AppError::Other>());
  EXPECT_EQ(lib::to_string(late.error()), "tab 5 did not answer copy request within 5s");
  EXPECT_EQ(lib::to_string(registry.copy_selection_text(6, 0, 0, 1, 1).error()), "tab 6 not found");
}

// Unlike copying, this reports no reason: a tab that does not answer and a tab that does not exist
// both give none.
TEST(TabRegistry, ForegroundProcessAnswersOrNone) {
  TabRegistry registry;
  FakeTab tab = add_tab(registry, 5, "main");
  std::thread answer([&] {
    auto m = tab.inbox.recv();
    std::get<msg::ForegroundProcess>(*m).reply.send(wire::ForegroundProcess{42, "vim"});
  });
  const auto process = registry.foreground_process(5);
  answer.join();
  ASSERT_TRUE(process);
  EXPECT_EQ(process->pid, 42);
  EXPECT_EQ(registry.foreground_process(5), std::nullopt);  // no answer within 1 s
  EXPECT_EQ(registry.foreground_process(8), std::nullopt);
}

TEST(TabRegistry, WorkingDirectoryFromTheSlotThenTheProcess) {
  TabRegistry registry;
  // The process id is the test's own, so the directory looked up from the process can be compared
  // with getcwd. A directory stored in the slot takes precedence.
  FakeTab local = add_tab(registry, 1, "main", TabKind::Terminal, static_cast<std::uint32_t>(::getpid()));
  FakeTab ssh = add_tab(registry, 2, "main", TabKind::Ssh);
  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(registry.terminal_cwd(1), std::string(here));
  local.cwd->store("/reported");
  EXPECT_EQ(registry.terminal_cwd(1), "/reported");
  ssh.cwd->store("/reported");
  // An SSH tab gives no directory even with one in its slot.
  EXPECT_EQ(registry.terminal_cwd(2), std::nullopt);
  EXPECT_EQ(registry.terminal_cwd(3), std::nullopt);
}

// There is room for one reserve at a time. It is registered, marked ready once its page has
// booted, and then claimed, which turns it into a window in use and makes room for the next.
TEST(TabRegistry, ReserveWindows) {
  TabRegistry registry;
  EXPECT_TRUE(registry.register_reserve_window("window-1"));
  EXPECT_FALSE(registry.register_reserve_window("window-2"));
  EXPECT_EQ(registry.claim_ready_reserve(), std::nullopt);  // not booted yet
  EXPECT_TRUE(registry.mark_reserve_ready("window-1"));
  // Only the first call changes anything. A ready reserve still fills the place, so window-2 is
  // refused again below.
  EXPECT_FALSE(registry.mark_reserve_ready("window-1"));
  EXPECT_FALSE(registry.register_reserve_window("window-2"));
  FakeTab tab = add_tab(registry, 3, "window-1");
  const auto claimed = registry.claim_ready_reserve();
  ASSERT_TRUE(claimed);
  EXPECT_EQ(claimed->first, "window-1");
  // The claim also hands over the ids of the tabs already started in the reserve.
  EXPECT_EQ(claimed->second, std::vector<std::uint64_t>{3});
  EXPECT_TRUE(registry.is_open_window_in_use("window-1"));
  EXPECT_TRUE(registry.register_reserve_window("window-2"));
  EXPECT_TRUE(registry.is_reserve_window("window-2"));
  ASSERT_TRUE(registry.mark_window_closing("window-2"));
  // A closing reserve no longer fills the place, so the next one can register at once.
  EXPECT_TRUE(registry.register_reserve_window("window-3"));
  EXPECT_TRUE(registry.mark_reserve_ready("window-3"));
  ASSERT_TRUE(registry.mark_window_closing("window-3"));
  EXPECT_EQ(registry.claim_ready_reserve(), std::nullopt);  // closing reserves are not claimed
  EXPECT_FALSE(registry.is_reserve_window("never"));
}

TEST(TabRegistry, RenderTargetFollowsTheWindowsLife) {
  TabRegistry registry;
  registry.register_window("main", WindowRole::InUse);
  FakeTab a = add_tab(registry, 1, "main");
  FakeTab b = add_tab(registry, 2, "ghost");
  EXPECT_EQ(registry.render_target(1), "main");
  // The tab knows its label, but no window is registered under it, so there is nowhere to draw.
  // Dropping that label still returns the ids of its tabs.
  EXPECT_EQ(registry.render_target(2), std::nullopt);
  EXPECT_EQ(registry.window_of(2), "ghost");
  EXPECT_EQ(registry.drop_window("ghost"), std::vector<std::uint64_t>{2});
  EXPECT_FALSE(registry.is_open_window_in_use("ghost"));
  EXPECT_FALSE(registry.is_reserve_window("ghost"));
  EXPECT_EQ(registry.render_target(2), std::nullopt);
  ASSERT_TRUE(registry.mark_window_closing("main"));
  // The tab is still in the registry; marking its window as closing is enough to end its frames.
  EXPECT_EQ(registry.render_target(1), std::nullopt);
}

TEST(TabRegistry, AWindowWhosePageLoadsIsARenderTargetOnlyOnceItListens) {
  TabRegistry registry;
  // Without the third argument a window counts as listening from the start, as the previous test
  // relies on.
  registry.register_window("main", WindowRole::InUse, WindowPage::Loading);
  FakeTab tab = add_tab(registry, 1, "main");
  EXPECT_EQ(registry.render_target(1), std::nullopt);
  registry.mark_page_listening("main");
  EXPECT_EQ(registry.render_target(1), "main");
  // Registered again (a reserve tracked after its build): a page that already listens keeps listening.
  registry.register_window("main", WindowRole::InUse, WindowPage::Loading);
  EXPECT_EQ(registry.render_target(1), "main");
  // A reserve's page loads as well.
  ASSERT_TRUE(registry.register_reserve_window("window-1"));
  FakeTab reserved = add_tab(registry, 2, "window-1");
  EXPECT_EQ(registry.render_target(2), std::nullopt);
}

// The tabs are added as 9 and then 3 but come back in ascending id order. Focus goes by label
// alone, so it reaches them although "w" was never registered.
TEST(TabRegistry, FocusReachesTabsOfUnregisteredWindowsInOrder) {
  TabRegistry registry;
  FakeTab high = add_tab(registry, 9, "w");
  FakeTab low = add_tab(registry, 3, "w");
  registry.set_window_focused("w", true);
  EXPECT_TRUE(std::get<msg::WindowFocus>(*high.inbox.try_recv().value).focused);
  EXPECT_TRUE(std::get<msg::WindowFocus>(*low.inbox.try_recv().value).focused);
  EXPECT_EQ(registry.tab_ids_of_window("w"), (std::vector<std::uint64_t>{3, 9}));
  const auto infos = registry.window_tabs("w");
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0].id, 3u);
  EXPECT_EQ(registry.list().size(), 2u);
}

TEST(TabRegistry, TabInfoOfAnSshTab) {
  TabRegistry registry;
  FakeTab ssh = add_tab(registry, 1, "main", TabKind::Ssh);
  const auto infos = registry.list();
  ASSERT_EQ(infos.size(), 1u);
  // The title comes from the handle's host label.
  EXPECT_EQ(infos[0].title, "box");
  EXPECT_EQ(infos[0].kind, wire::TabInfo::Kind::Ssh);
}

}  // namespace
}  // namespace tab
