/*
 * Holds the event names as shared constants, so that code using an event need not repeat its text.
 * The inline constants can be included from many sources without duplicate definitions.
 */
#pragma once

namespace wire::events {

inline constexpr const char* TERMINAL_EXIT = "terminal:exit";
inline constexpr const char* TERMINAL_NOTIFICATION = "terminal:notification";
inline constexpr const char* TERMINAL_RENDER = "terminal:render";
// Separators differ between names: a hyphen here, an underscore in the next one. The exact text
// identifies the event, so evening them out would rename it.
inline constexpr const char* WINDOW_ACTIVATE_BLANK = "window:activate-blank";
inline constexpr const char* WINDOW_TABS_ATTACHED = "window:tabs_attached";
inline constexpr const char* SSH_CONNECTED = "ssh:connected";
inline constexpr const char* SSH_RECONNECTING = "ssh:reconnecting";
inline constexpr const char* SSH_CONNECT_ERROR = "ssh:connect_error";
inline constexpr const char* SSH_HOST_KEY_FIRST_CONNECT = "ssh:host_key_first_connect";
inline constexpr const char* SSH_HOST_KEY_MISMATCH = "ssh:host_key_mismatch";
inline constexpr const char* SSH_PORT_FORWARD_ERROR = "ssh:port_forward_error";
// Its payload is SftpAvailabilityEvent; the progress event below carries TransferProgressEvent.
inline constexpr const char* SFTP_AVAILABILITY = "sftp:availability";
inline constexpr const char* SFTP_TRANSFER_PROGRESS = "sftp:transfer_progress";
// The menu events carry null.
inline constexpr const char* MENU_COPY = "menu:copy";
inline constexpr const char* MENU_PASTE = "menu:paste";
// The capital A is part of the name.
inline constexpr const char* MENU_SELECT_ALL = "menu:selectAll";

}  // namespace wire::events
