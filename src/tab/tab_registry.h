#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "wire/replies/foreground_process.h"
#include "wire/replies/tab_info.h"
#include "lib/result.h"
#include "tab/tab_msg.h"

namespace tab {

enum class TabKind { Terminal = 0, Ssh = 1 };

// The working directory a tab's program last reported; its own lock.
struct CwdSlot {
  std::mutex mutex;
  std::optional<std::string> path;

  void store(std::string value) {
    std::lock_guard lock(mutex);
    path = std::move(value);
  }
  std::optional<std::string> load() {
    std::lock_guard lock(mutex);
    return path;
  }
};

struct TabHandle {
  std::uint64_t id = 0;
  TabKind kind = TabKind::Terminal;
  Sender<TabMsg> sender;
  std::optional<std::int64_t> host_id;
  std::optional<std::string> host_label;
  bool disable_sftp = false;
  bool disable_ssh = false;
  std::optional<std::uint32_t> child_pid;
  std::shared_ptr<CwdSlot> cwd_slot;
  std::string window_label;
};

enum class WindowLife : std::uint8_t { Open = 0, Closing = 1, Destroyed = 2 };
enum class WindowRole : std::uint8_t { Reserve = 0, ReadyReserve = 1, InUse = 2 };
// Whether a window's page hears its events: a page that is still loading
// has not subscribed yet, so frames sent to it would be lost and, never
// acknowledged, would hold its tabs to one frame a second.
enum class WindowPage : std::uint8_t { Loading = 0, Listening = 1 };

struct WindowEntry {
  bool focused = false;
  WindowLife life = WindowLife::Open;
  WindowRole role = WindowRole::InUse;
  WindowPage page = WindowPage::Listening;
  friend bool operator==(const WindowEntry&, const WindowEntry&) = default;
};

// The live tabs and every window ever registered, behind one lock. Messages
// go to tabs while the lock is held (their channels never make a sender
// wait); answers are awaited only after it is released.
class TabRegistry {
 public:
  // The tabs and windows inside one critical section, for the moves of tabs
  // between windows; only valid while the section runs.
  class Locked {
   public:
    std::optional<WindowEntry> window(const std::string& label) const;
    // The label of the window that shows the tab; none for an absent tab.
    std::optional<std::string> owner(std::uint64_t id) const;
    // Hands a present tab to the window and asks it to redraw there; a
    // failed send is ignored.
    void move(std::uint64_t id, const std::string& label);
    wire::TabInfo info(std::uint64_t id) const;

   private:
    friend class TabRegistry;
    explicit Locked(TabRegistry& registry) : registry_(registry) {}
    TabRegistry& registry_;
  };

  TabRegistry() = default;
  TabRegistry(const TabRegistry&) = delete;
  TabRegistry& operator=(const TabRegistry&) = delete;

  // Issues a fresh tab id (the first is 1; ids are never reused).
  std::uint64_t issue_tab_id() { return next_tab_id_.fetch_add(1); }

  lib::Result<void> write_input(std::uint64_t id, Bytes bytes);
  lib::Result<void> write_key(std::uint64_t id, wire::KeyEventWire event);
  lib::Result<void> write_paste(std::uint64_t id, Bytes bytes);
  lib::Result<void> resize(std::uint64_t id, std::uint16_t cols, std::uint16_t rows, std::uint32_t cell_width_px,
                           std::uint32_t cell_height_px);
  lib::Result<void> scroll(std::uint64_t id, wire::ScrollKindWire kind);
  lib::Result<void> wheel_scroll(std::uint64_t id, std::int32_t rows, std::uint16_t col, std::uint16_t row);
  lib::Result<void> write_mouse(std::uint64_t id, wire::MouseEventWire event);
  lib::Result<std::string> copy_selection_text(std::uint64_t id, std::uint16_t start_col, std::uint32_t start_row,
                                               std::uint16_t end_col, std::uint32_t end_row);
  std::optional<wire::ForegroundProcess> foreground_process(std::uint64_t id);
  void ack_render(std::uint64_t id, std::uint64_t generation);
  lib::Result<void> close(std::uint64_t id);
  void forget(std::uint64_t id);
  std::vector<wire::TabInfo> list();
  std::optional<std::string> terminal_cwd(std::uint64_t id);
  std::optional<std::string> window_of(std::uint64_t id);
  std::optional<std::string> render_target(std::uint64_t id);
  void insert(std::uint64_t id, TabHandle handle);
  void remove_after_failed_start(std::uint64_t id);

  // Runs `section` with the lock held; it must not call back into the
  // registry.
  void with_lock(const std::function<void(Locked&)>& section);

  // A window whose page is `Loading` is no render target until
  // mark_page_listening; registering an open window again keeps a page that
  // already listens.
  void register_window(const std::string& label, WindowRole role, WindowPage page = WindowPage::Listening);
  // The window's page has subscribed to its events and asked for its role.
  void mark_page_listening(const std::string& label);
  bool register_reserve_window(const std::string& label);
  bool mark_reserve_ready(const std::string& label);
  std::optional<std::pair<std::string, std::vector<std::uint64_t>>> claim_ready_reserve();
  bool is_reserve_window(const std::string& label);
  bool is_open_window_in_use(const std::string& label);
  lib::Result<void> mark_window_closing(const std::string& label);
  std::vector<std::uint64_t> drop_window(const std::string& label);
  void set_window_focused(const std::string& label, bool focused);
  std::vector<std::uint64_t> tab_ids_of_window(const std::string& label);
  std::vector<wire::TabInfo> window_tabs(const std::string& label);

  // How long the two questions wait for a tab's answer.
  static constexpr std::chrono::seconds COPY_TIMEOUT{5};
  static constexpr std::chrono::seconds FOREGROUND_TIMEOUT{1};

 private:
  lib::Result<void> post(std::uint64_t id, TabMsg message);
  // Callers hold the lock.
  std::vector<std::uint64_t> ids_of_window_locked(const std::string& label) const;

  std::mutex mutex_;
  std::unordered_map<std::uint64_t, TabHandle> tabs_;
  std::unordered_map<std::string, WindowEntry> windows_;
  std::atomic<std::uint64_t> next_tab_id_{1};
};

wire::TabInfo tab_info(const TabHandle& handle);

}  // namespace tab
