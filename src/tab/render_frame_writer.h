#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/theme.h"
#include "tab/tab_engine.h"

namespace tab {

// Buffers one tab reuses from frame to frame.
struct FrameScratch {
  std::vector<std::uint8_t> uri;
  std::vector<std::uint32_t> graphemes;
  std::size_t last_size = 0;  // payload size of the previous frame, to reserve up front
};

// The most URI text one frame lists in "links": far above what a real screen
// shows (a 200 x 50 listing of files, each with its own link, is a few tens
// of kilobytes).
inline constexpr std::size_t MOST_LINK_TEXT_BYTES = 256 * 1024;

// Reads the engine's render snapshot and writes the "terminal:render"
// payload straight into text, cell by cell, with no tree in between. A cell
// whose grapheme cluster has more than one code point carries the whole
// cluster in an extra "text" key. None when the snapshot yields no frame;
// the failures that deserve it are logged with the tab id.
std::optional<std::string> write_render_frame(TabEngine& engine, std::uint64_t tab_id, std::uint64_t generation,
                                              const config::Theme& theme, FrameScratch& scratch);

}  // namespace tab
