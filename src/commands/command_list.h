#pragma once

// Every command the dispatcher knows, with how it runs:
//   Sync      inline, on the thread that delivers the request;
//   Async     as a task of its own on the executor, answering when its work
//             is done, which may be later (the secret commands wait for the
//             vault without holding a thread);
//   Blocking  a sync body that may take long (git, file system): run on the
//             calling window's lane, one at a time in arrival order, so the
//             event loop keeps serving every window meanwhile. The input
//             commands stay inline and keep their order.
//   Waiting   an async body that waits on the network for long (up to a
//             request's 30-second limit): run on a pool of waiting threads,
//             side by side, so it never holds a runtime worker.
// copy_selection_text and tab_foreground_process stay inline although they
// may wait for a busy tab: their question must reach the tab in line with
// the window's input, resizes and close_tab, or the page could get the text
// of a screen it has already changed, or "tab {} not found" for a tab it
// closed after asking.
// The name table, the handler declarations and the mode table are all
// generated from this one list.
#define TOLMO_COMMANDS(X)                 \
  X(spawn_tab, Sync)                      \
  X(connect_ssh_host, Sync)               \
  X(write_input, Sync)                    \
  X(write_key, Sync)                      \
  X(write_mouse, Sync)                    \
  X(write_paste, Sync)                    \
  X(wheel_scroll, Sync)                   \
  X(scroll_tab, Sync)                     \
  X(resize_tab, Sync)                     \
  X(ack_render, Sync)                     \
  X(copy_selection_text, Sync)            \
  X(tab_foreground_process, Sync)         \
  X(terminal_cwd, Sync)                   \
  X(close_tab, Sync)                      \
  X(forget_tab, Sync)                     \
  X(list_tabs, Sync)                      \
  X(get_config, Sync)                     \
  X(default_terminal_config, Sync)        \
  X(set_theme, Sync)                      \
  X(set_ui_prefs, Sync)                   \
  X(set_terminal_prefs, Sync)             \
  X(set_keybindings, Sync)                \
  X(frontend_log, Sync)                   \
  X(get_db_url, Sync)                     \
  X(full_disk_access_granted, Sync)       \
  X(open_full_disk_access_settings, Sync) \
  X(inspect_ssh_key, Sync)                \
  X(ssh_confirm_host_key, Sync)           \
  X(sftp_acquire, Sync)                   \
  X(sftp_release, Sync)                   \
  X(sftp_list_dir, Async)                 \
  X(sftp_stat, Async)                     \
  X(sftp_realpath, Async)                 \
  X(sftp_mkdir, Async)                    \
  X(sftp_rename, Async)                   \
  X(sftp_remove, Async)                   \
  X(sftp_download, Async)                 \
  X(sftp_upload, Async)                   \
  X(sftp_relay, Async)                    \
  X(get_vault_unlock, Blocking)           \
  X(secret_get, Async)                    \
  X(secret_set, Async)                    \
  X(secret_remove, Async)                 \
  X(git_status, Blocking)                 \
  X(git_stage, Blocking)                  \
  X(git_unstage, Blocking)                \
  X(git_commit_changes, Blocking)         \
  X(git_diff_file, Blocking)              \
  X(git_branches, Blocking)               \
  X(git_switch_branch, Blocking)          \
  X(git_create_branch, Blocking)          \
  X(git_log, Blocking)                    \
  X(local_home_dir, Sync)                 \
  X(local_drives, Blocking)               \
  X(list_local_dir, Blocking)             \
  X(local_mkdir, Blocking)                \
  X(local_rename, Blocking)               \
  X(local_remove, Blocking)               \
  X(local_open, Sync)                     \
  X(local_reveal, Sync)                   \
  X(bootstrap_window, Sync)               \
  X(tear_off_window, Sync)                \
  X(attach_tabs, Sync)                    \
  X(window_drag_targets, Sync)            \
  X(window_at_screen_point, Sync)         \
  X(open_new_window, Sync)                \
  X(open_panel_window, Sync)              \
  X(prepare_window_close, Sync)           \
  X(prepare_for_update, Sync)             \
  X(sync_webdav_test, Waiting)            \
  X(sync_webdav_push, Waiting)            \
  X(sync_webdav_pull, Waiting)
