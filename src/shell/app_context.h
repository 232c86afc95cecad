#pragma once
// Everything the shell needs to know before the first window opens. Built
// once at start-up and read-only afterwards.
#include <string>
#include <vector>

#include "shell/allow_list.h"
#include "shell/embedded_assets.h"

namespace shell {

struct Version {
  int major = 0;
  int minor = 0;
  int patch = 0;

  std::string text() const;
};

// "0.7.5" → Version; false when the text is not three dot-separated numbers.
bool parse_version(std::string_view text, Version& out);

struct WindowConfig {
  std::string label;
  std::string page;  // app-relative path of the document
  std::string title;
  int width = 0;
  int height = 0;
  bool resizable = true;
  bool decorations = true;
  bool visible = true;
  bool focused = true;
  bool drag_drop_handler = false;  // the page handles file drops itself
};

struct SecurityPolicy {
  std::vector<std::string> directives;  // the content security policy, one directive each

  // The policy text for a served page, with that page's inline-script hashes
  // added to the script sources.
  std::string header_for(const std::vector<std::string>& script_hashes) const;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // release manifest URLs
  std::string pubkey;                  // base64 of the signing tool's public-key file
  std::string install_mode;
};

struct PackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
  std::string short_name;
};

struct AppContext {
  std::string product_name;
  Version version;
  std::string identifier;
  WindowConfig main_window;
  SecurityPolicy security;
  UpdaterSettings updater;
  PackageInfo package;
  AllowList allow_list{{}};
  AssetBox assets{{}};
};

}  // namespace shell
