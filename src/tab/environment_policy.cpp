/*
 * Reads the process environment into a list of pairs and rewrites such a list for a local shell.
 * The policy takes its decisions from `backend` and makes its edits in `child`, so one edit can't
 * change what a later rule sees. The AppImage clean-up runs only when the backend has a usable
 * APPDIR, which serves as the base that paths are compared with.
 */
#include "tab/environment_policy.h"

#include <unistd.h>

#include <algorithm>
#include <array>

#include "lib/unicode_text.h"

namespace tab {

namespace {

// The array size must equal the number of names: spare slots would be null pointers, which the
// string_view parameter of remove can't take.
constexpr std::array<const char*, 36> FOREIGN_TERMINAL_VARIABLES = {
    "TERM_PROGRAM",          "TERM_PROGRAM_VERSION",   "TERM_SESSION_ID",      "TVT_RESOURCES_DIR",
    "TVT_BIN_DIR",           "KITTY_WINDOW_ID",        "KITTY_PID",            "KITTY_PUBLIC_KEY",
    "KITTY_INSTALLATION_DIR", "KITTY_LISTEN_ON",       "ITERM_SESSION_ID",     "ITERM_PROFILE",
    "LC_TERMINAL",           "LC_TERMINAL_VERSION",    "WEZTERM_EXECUTABLE",   "WEZTERM_EXECUTABLE_DIR",
    "WEZTERM_CONFIG_DIR",    "WEZTERM_CONFIG_FILE",    "WEZTERM_PANE",         "WEZTERM_UNIX_SOCKET",
    "ALACRITTY_SOCKET",      "ALACRITTY_LOG",          "ALACRITTY_WINDOW_ID",  "KONSOLE_VERSION",
    "KONSOLE_DBUS_SESSION",  "KONSOLE_DBUS_SERVICE",   "KONSOLE_DBUS_WINDOW",  "VTE_VERSION",
    "GNOME_TERMINAL_SCREEN", "GNOME_TERMINAL_SERVICE", "WT_SESSION",           "WT_PROFILE_ID",
    "TMUX",                  "TMUX_PANE",              "STY",                  "WINDOWID",
};

constexpr std::array<const char*, 16> APPIMAGE_PATH_LISTS = {
    "LD_LIBRARY_PATH",   "XDG_DATA_DIRS",   "XDG_CONFIG_DIRS",        "GI_TYPELIB_PATH",
    "GTK_PATH",          "GIO_MODULE_DIR",  "GIO_EXTRA_MODULES",      "GSETTINGS_SCHEMA_DIR",
    "QT_PLUGIN_PATH",    "GST_PLUGIN_SYSTEM_PATH", "GST_PLUGIN_SYSTEM_PATH_1_0", "GST_PLUGIN_PATH",
    "GST_PLUGIN_PATH_1_0", "PYTHONPATH",    "PERLLIB",                "PERL5LIB",
};

constexpr std::array<const char*, 9> APPIMAGE_SINGLE_PATHS = {
    "GDK_PIXBUF_MODULE_FILE", "GDK_PIXBUF_MODULEDIR", "GTK_EXE_PREFIX", "GTK_DATA_PREFIX", "GTK_IM_MODULE_FILE",
    "FONTCONFIG_FILE",        "FONTCONFIG_PATH",      "LIBGL_DRIVERS_PATH", "PYTHONHOME",
};

constexpr std::array<const char*, 5> APPIMAGE_OWN_VARIABLES = {"APPDIR", "APPIMAGE", "APPIMAGE_UUID", "ARGV0",
                                                               "OWD"};

std::string_view without_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

// Set and valid Unicode, as the clean-up rules want it.
std::optional<std::string> unicode_value(const Environment& env, std::string_view name) {
  // Unset and badly encoded values both come back empty, so callers leave such a variable as it
  // stands in the child.
  auto value = env.get(name);
  if (value && !lib::is_valid_utf8(*value)) return std::nullopt;
  return value;
}

// Filters the backend's list and writes the result over the child's value. With base "/app",
// "/app/lib::/usr/lib" becomes "/usr/lib".
void clean_path_list(Environment& child, const Environment& backend, const char* name, std::string_view base) {
  const auto value = unicode_value(backend, name);
  if (!value) return;
  std::string kept;
  std::size_t start = 0;
  // The <= lets the last entry through even when it is empty. Without a further colon, end is the
  // size and start then steps past it, which ends the loop.
  while (start <= value->size()) {
    const std::size_t end = std::min(value->find(':', start), value->size());
    const std::string_view entry = std::string_view(*value).substr(start, end - start);
    // Empty entries go too, since in lists such as LD_LIBRARY_PATH they mean the current
    // directory.
    if (!entry.empty() && !path_under(entry, base)) {
      if (!kept.empty()) kept += ':';
      kept += entry;
    }
    start = end + 1;
  }
  // With nothing left the variable is unset, because an empty value can mean something other than
  // no value.
  if (kept.empty()) {
    child.remove(name);
  } else {
    child.set(name, std::move(kept));
  }
}

void clean_appimage(Environment& child, const Environment& backend, std::string_view base) {
  for (const char* name : APPIMAGE_PATH_LISTS) clean_path_list(child, backend, name, base);
  for (const char* name : APPIMAGE_SINGLE_PATHS) {
    const auto value = unicode_value(backend, name);
    if (value && path_under(*value, base)) child.remove(name);
  }
  // The loader accepts both spaces and colons as separators here, so the value is searched as
  // plain text and dropped whole if the base occurs anywhere in it.
  if (const auto preload = backend.get("LD_PRELOAD"); preload && preload->find(base) != std::string::npos) {
    child.remove("LD_PRELOAD");
  }
  for (const char* name : APPIMAGE_OWN_VARIABLES) child.remove(name);
}

}  // namespace

Environment Environment::of_process() {
  std::vector<std::pair<std::string, std::string>> entries;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) continue;
    // Splits at the first '=', so "A=b=c" gives the name "A" and the value "b=c".
    entries.emplace_back(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
  }
  return Environment(std::move(entries));
}

std::optional<std::string> Environment::get(std::string_view name) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == name; });
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

// If a name occurs more than once, get and set use its first entry, while remove erases them all.
void Environment::set(std::string_view name, std::string value) {
  const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == name; });
  if (it == entries_.end()) {
    entries_.emplace_back(std::string(name), std::move(value));
  } else {
    it->second = std::move(value);
  }
}

void Environment::remove(std::string_view name) {
  std::erase_if(entries_, [&](const auto& e) { return e.first == name; });
}

bool path_under(std::string_view path, std::string_view base) {
  path = without_trailing_slashes(path);
  base = without_trailing_slashes(base);
  if (path == base) return true;
  // The character after the prefix must be a slash: "/app/lib" lies under "/app", but
  // "/application" does not. A base of "/" is trimmed to nothing and so matches every absolute
  // path.
  return path.size() > base.size() && path.substr(0, base.size()) == base && path[base.size()] == '/';
}

void apply_environment_policy(Environment& child, const Environment& backend) {
  child.set("TERM", "xterm-256color");
  child.set("COLORTERM", "truecolor");
  for (const char* name : FOREIGN_TERMINAL_VARIABLES) child.remove(name);
  if (const auto base = unicode_value(backend, "APPDIR"); base && !base->empty()) clean_appimage(child, backend, *base);
  // These two names are also in the foreign list, so they have to be set after that list is
  // removed.
  child.set("TERM_PROGRAM", "tolmo");
  child.set("TERM_PROGRAM_VERSION", PRODUCT_VERSION);
}

}  // namespace tab
