#pragma once
// The release manifest: {"version", "notes", "pub_date", "platforms":
// {"linux-x86_64": {"url", "signature"}}}.
#include <optional>
#include <string>
#include <string_view>

#include "shell/app_context.h"

namespace shell {

struct UpdateRelease {
  Version version;
  std::string version_text;
  std::string date;
  std::string body;
  std::string url;
  std::string signature;
};

// The release for `platform`, or nothing with `error` set.
std::optional<UpdateRelease> parse_update_manifest(std::string_view text, std::string_view platform,
                                                   std::string& error);

bool is_newer(const Version& candidate, const Version& current);

// "linux-x86_64" and the like, for the running build.
std::string update_platform();

}  // namespace shell
