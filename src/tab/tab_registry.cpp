/*
 * Passes commands from callers to the tabs' threads and records which window shows which tab.
 * Commands such as input and resize go through post, which finds the tab's sender under mutex_. A
 * tab names its window by label and windows hold no list of tabs, so ids_of_window_locked works
 * out that list by scanning. Window entries are never erased, only marked Closing or Destroyed.
 * mutex_ is not recursive, so a method that holds it must not call another that locks.
 */
#include "tab/tab_registry.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "lib/unicode_text.h"

namespace tab {

namespace {

// On Linux /proc/<pid>/cwd is a link to the directory the process is in now, so this follows a cd
// that the program never reported. A link that can't be read, as when the process has ended, gives
// none.
std::optional<std::string> proc_cwd(std::uint32_t pid) {
  std::error_code ec;
  const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec);
  if (ec) return std::nullopt;
  return lib::utf8_lossy(target.string());
}

}  // namespace

wire::TabInfo tab_info(const TabHandle& handle) {
  wire::TabInfo info;
  info.id = handle.id;
  // A tab without a host label gets an empty title.
  info.title = handle.host_label.value_or(std::string());
  info.kind = handle.kind == TabKind::Ssh ? wire::TabInfo::Kind::Ssh : wire::TabInfo::Kind::Terminal;
  info.host_id = handle.host_id;
  info.host_label = handle.host_label;
  info.disable_sftp = handle.disable_sftp;
  info.disable_ssh = handle.disable_ssh;
  return info;
}

// Lookup and send share one lock, so the tab can't be removed between them. An absent tab and a
// failed send look the same to the caller: UnknownTab.
lib::Result<void> TabRegistry::post(std::uint64_t id, TabMsg message) {
  std::lock_guard lock(mutex_);
  const auto it = tabs_.find(id);
  if (it == tabs_.end() || !it->second.sender.send(std::move(message))) return lib::AppError::UnknownTab{id};
  return {};
}

lib::Result<void> TabRegistry::write_input(std::uint64_t id, Bytes bytes) { return post(id, msg::Input{std::move(bytes)}); }

lib::Result<void> TabRegistry::write_key(std::uint64_t id, wire::KeyEventWire event) {
  return post(id, msg::Key{std::move(event)});
}

lib::Result<void> TabRegistry::write_paste(std::uint64_t id, Bytes bytes) { return post(id, msg::Paste{std::move(bytes)}); }

lib::Result<void> TabRegistry::resize(std::uint64_t id, std::uint16_t cols, std::uint16_t rows,
                                      std::uint32_t cell_width_px, std::uint32_t cell_height_px) {
  return post(id, msg::Resize{cols, rows, cell_width_px, cell_height_px});
}

lib::Result<void> TabRegistry::scroll(std::uint64_t id, wire::ScrollKindWire kind) { return post(id, msg::Scroll{kind}); }

lib::Result<void> TabRegistry::wheel_scroll(std::uint64_t id, std::int32_t rows, std::uint16_t col, std::uint16_t row) {
  return post(id, msg::WheelScroll{rows, col, row});
}

lib::Result<void> TabRegistry::write_mouse(std::uint64_t id, wire::MouseEventWire event) {
  return post(id, msg::Mouse{std::move(event)});
}

lib::Result<std::string> TabRegistry::copy_selection_text(std::uint64_t id, std::uint16_t start_col,
                                                          std::uint32_t start_row, std::uint16_t end_col,
                                                          std::uint32_t end_row) {
  // One slot is enough for the single answer. post has released the lock by the time recv_until
  // waits, so a slow tab delays this caller and not the whole registry.
  auto [reply, answer] = bounded<std::string>(1);
  if (!post(id, msg::CopySelection{start_col, start_row, end_col, end_row, std::move(reply)})) {
    return lib::AppError::UnknownTab{id};
  }
  if (auto text = answer.recv_until(Clock::now() + COPY_TIMEOUT)) return std::move(*text);
  return lib::AppError::Other{"tab " + std::to_string(id) + " did not answer copy request within 5s"};
}

std::optional<wire::ForegroundProcess> TabRegistry::foreground_process(std::uint64_t id) {
  auto [reply, answer] = bounded<std::optional<wire::ForegroundProcess>>(1);
  if (!post(id, msg::ForegroundProcess{std::move(reply)})) return std::nullopt;
  // The outer optional tells whether an answer came in time, the inner one whether the tab named a
  // process. The caller gets none in both cases.
  if (auto process = answer.recv_until(Clock::now() + FOREGROUND_TIMEOUT)) return std::move(*process);
  return std::nullopt;
}

// An acknowledgement can arrive after its tab has closed, so an unknown tab is ignored.
void TabRegistry::ack_render(std::uint64_t id, std::uint64_t generation) { (void)post(id, msg::AckRender{generation}); }

// Closing an absent tab succeeds, so a repeated close does no harm. Close is sent and the tab
// erased under one lock, so no other registry call can queue a message behind Close.
lib::Result<void> TabRegistry::close(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  const auto it = tabs_.find(id);
  if (it == tabs_.end()) return {};
  (void)it->second.sender.send(msg::Close{});
  tabs_.erase(it);
  return {};
}

// Drops the entry without sending Close, unlike close().
void TabRegistry::forget(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  tabs_.erase(id);
}

// The order is that of the hash map, so callers can't rely on it.
std::vector<wire::TabInfo> TabRegistry::list() {
  std::lock_guard lock(mutex_);
  std::vector<wire::TabInfo> infos;
  infos.reserve(tabs_.size());
  for (const auto& [id, handle] : tabs_) infos.push_back(tab_info(handle));
  return infos;
}

std::optional<std::string> TabRegistry::terminal_cwd(std::uint64_t id) {
  std::optional<std::uint32_t> pid;
  {
    std::lock_guard lock(mutex_);
    const auto it = tabs_.find(id);
    if (it == tabs_.end() || it->second.kind == TabKind::Ssh) return std::nullopt;
    // A directory the program reported wins over the one from /proc. The slot's own lock is taken
    // inside mutex_; CwdSlot never takes mutex_, so the two can't deadlock.
    if (auto reported = it->second.cwd_slot->load()) return reported;
    pid = it->second.child_pid;
  }
  // Reached with the lock released, so the file system access in proc_cwd doesn't hold up other
  // callers.
  if (!pid) return std::nullopt;
  return proc_cwd(*pid);
}

std::optional<std::string> TabRegistry::window_of(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  const auto it = tabs_.find(id);
  if (it == tabs_.end()) return std::nullopt;
  return it->second.window_label;
}

// Stricter than window_of: the window must be registered, open and listening. TabLoop asks again
// for every frame and notification, so a tab moved to another window is followed without being
// told the new label.
std::optional<std::string> TabRegistry::render_target(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  const auto it = tabs_.find(id);
  if (it == tabs_.end()) return std::nullopt;
  const auto window = windows_.find(it->second.window_label);
  if (window == windows_.end() || window->second.life != WindowLife::Open) return std::nullopt;
  if (window->second.page != WindowPage::Listening) return std::nullopt;
  return it->second.window_label;
}

void TabRegistry::insert(std::uint64_t id, TabHandle handle) {
  std::lock_guard lock(mutex_);
  tabs_.insert_or_assign(id, std::move(handle));
}

void TabRegistry::remove_after_failed_start(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  tabs_.erase(id);
}

void TabRegistry::register_window(const std::string& label, WindowRole role, WindowPage page) {
  std::lock_guard lock(mutex_);
  const auto it = windows_.find(label);
  // An open window whose page listens stays Listening even when the caller passes Loading;
  // otherwise its tabs would lose their render target.
  if (it != windows_.end() && it->second.life == WindowLife::Open && it->second.page == WindowPage::Listening) {
    page = WindowPage::Listening;
  }
  // Replaces the whole entry, so a label whose window was closing or destroyed becomes open again,
  // and focused starts as false.
  windows_.insert_or_assign(label, WindowEntry{false, WindowLife::Open, role, page});
}

void TabRegistry::mark_page_listening(const std::string& label) {
  std::lock_guard lock(mutex_);
  if (const auto it = windows_.find(label); it != windows_.end()) it->second.page = WindowPage::Listening;
}

// Adds a reserve only if no open one exists, whether ready or not. The check and the insert share
// one lock, so two callers can't both succeed.
bool TabRegistry::register_reserve_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  const bool open_reserve = std::any_of(windows_.begin(), windows_.end(), [](const auto& entry) {
    return entry.second.life == WindowLife::Open && entry.second.role != WindowRole::InUse;
  });
  if (open_reserve) return false;
  windows_.insert_or_assign(label, WindowEntry{false, WindowLife::Open, WindowRole::Reserve, WindowPage::Loading});
  return true;
}

// Moves Reserve to ReadyReserve and nothing else, so a repeated or late call can't turn a claimed
// window back into a reserve.
bool TabRegistry::mark_reserve_ready(const std::string& label) {
  std::lock_guard lock(mutex_);
  const auto it = windows_.find(label);
  if (it == windows_.end() || it->second.role != WindowRole::Reserve) return false;
  it->second.role = WindowRole::ReadyReserve;
  return true;
}

// The role changes to InUse before the lock is released, so two callers can't claim the same
// window.
std::optional<std::pair<std::string, std::vector<std::uint64_t>>> TabRegistry::claim_ready_reserve() {
  std::lock_guard lock(mutex_);
  for (auto& [label, entry] : windows_) {
    if (entry.life == WindowLife::Open && entry.role == WindowRole::ReadyReserve) {
      entry.role = WindowRole::InUse;
      return std::make_pair(label, ids_of_window_locked(label));
    }
  }
  return std::nullopt;
}

// Looks at the role alone: a reserve that is closing or destroyed still counts.
bool TabRegistry::is_reserve_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  const auto it = windows_.find(label);
  return it != windows_.end() && it->second.role != WindowRole::InUse;
}

bool TabRegistry::is_open_window_in_use(const std::string& label) {
  std::lock_guard lock(mutex_);
  const auto it = windows_.find(label);
  return it != windows_.end() && it->second.life == WindowLife::Open && it->second.role == WindowRole::InUse;
}

// Only Open becomes Closing, so a destroyed window stays destroyed. From then on render_target
// gives none for its tabs. An unknown label is ignored.
lib::Result<void> TabRegistry::mark_window_closing(const std::string& label) {
  std::lock_guard lock(mutex_);
  const auto it = windows_.find(label);
  if (it != windows_.end() && it->second.life == WindowLife::Open) it->second.life = WindowLife::Closing;
  return {};
}

// An unknown label is entered as Destroyed, so the record exists even if the window was never
// registered. The tabs stay in place; their ids go to the caller, who has to close or move them.
std::vector<std::uint64_t> TabRegistry::drop_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  const auto [it, added] = windows_.try_emplace(label, WindowEntry{false, WindowLife::Destroyed, WindowRole::InUse});
  if (!added) it->second.life = WindowLife::Destroyed;
  return ids_of_window_locked(label);
}

void TabRegistry::set_window_focused(const std::string& label, bool focused) {
  std::lock_guard lock(mutex_);
  if (const auto it = windows_.find(label); it != windows_.end()) it->second.focused = focused;
  // at() can't throw here: the ids were taken from tabs_ under the same lock.
  for (std::uint64_t id : ids_of_window_locked(label)) (void)tabs_.at(id).sender.send(msg::WindowFocus{focused});
}

std::vector<std::uint64_t> TabRegistry::tab_ids_of_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  return ids_of_window_locked(label);
}

std::vector<wire::TabInfo> TabRegistry::window_tabs(const std::string& label) {
  std::lock_guard lock(mutex_);
  std::vector<wire::TabInfo> infos;
  for (std::uint64_t id : ids_of_window_locked(label)) infos.push_back(tab_info(tabs_.at(id)));
  return infos;
}

// Lets a caller check windows and move tabs as one step. Locked reads the maps directly; a public
// method called from the section would lock mutex_ a second time on the same thread.
void TabRegistry::with_lock(const std::function<void(Locked&)>& section) {
  std::lock_guard lock(mutex_);
  Locked locked(*this);
  section(locked);
}

std::optional<WindowEntry> TabRegistry::Locked::window(const std::string& label) const {
  const auto it = registry_.windows_.find(label);
  if (it == registry_.windows_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> TabRegistry::Locked::owner(std::uint64_t id) const {
  const auto it = registry_.tabs_.find(id);
  if (it == registry_.tabs_.end()) return std::nullopt;
  return it->second.window_label;
}

// The label is not checked against windows_, so the section should look at window() first. Redraw
// marks the tab dirty, which gives the new window a frame even if the program prints nothing.
void TabRegistry::Locked::move(std::uint64_t id, const std::string& label) {
  const auto it = registry_.tabs_.find(id);
  if (it == registry_.tabs_.end()) return;
  it->second.window_label = label;
  (void)it->second.sender.send(msg::Redraw{});
}

// at() throws for an absent tab; owner() can be used to check first.
wire::TabInfo TabRegistry::Locked::info(std::uint64_t id) const { return tab_info(registry_.tabs_.at(id)); }

// Sorted because the hash map has no fixed order. Ids are issued in rising order, so the result
// runs from the oldest tab to the newest.
std::vector<std::uint64_t> TabRegistry::ids_of_window_locked(const std::string& label) const {
  std::vector<std::uint64_t> ids;
  for (const auto& [id, handle] : tabs_) {
    if (handle.window_label == label) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace tab
