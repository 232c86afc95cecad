#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace webdav {

// The name this device gives one stored version of the sync document, the
// tag the page keeps and hands back: "sha256:" and the digest of the stored
// bytes. Every upload is a fresh age file (new salt, new file key), so two
// uploads never share a revision, even of the same text, while a server's
// own ETag may (nginx's is the modification second and the size).
std::string revision_of(std::span<const std::uint8_t> stored);

}  // namespace webdav
