#pragma once
// GET over HTTPS only (redirects too), with the body held in memory up to a
// limit and progress reported as it arrives.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace shell {

struct FetchOptions {
  std::size_t max_bytes = 0;
  std::string ca_file;  // empty: the system's trust store
};

struct FetchProgress {
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::size_t chunk_length)> chunk;
};

// The body, or nothing with `error` naming the URL and what failed.
std::optional<std::string> https_get(const std::string& url, const FetchOptions& options,
                                     const FetchProgress* progress, std::string& error);

}  // namespace shell
