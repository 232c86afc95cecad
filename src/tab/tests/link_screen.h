#pragma once

// Program output that fills a screen with linked cells, each with its own
// long OSC 8 link, and the redraw of one cell that a spinner sends after it.

#include <string>

namespace tab::testing {

// The link of cell `index`: `bytes` long, distinct from every other index.
inline std::string distinct_link(std::size_t index, std::size_t bytes) {
  std::string uri = "https://links.test/" + std::to_string(index) + "/";
  uri.resize(bytes, 'x');
  return uri;
}

// `cells` cells from the top left, each an "x" behind its own link.
inline std::string link_screen(std::size_t cells, std::size_t link_bytes) {
  std::string text = "\x1b[H";
  for (std::size_t i = 0; i < cells; ++i) {
    text += "\x1b]8;;" + distinct_link(i, link_bytes) + "\x1b\\x";
  }
  return text + "\x1b]8;;\x1b\\";
}

// A spinner's step: the one cell at the bottom right of a `cols` x `rows` screen.
inline std::string spinner_step(std::size_t step, std::size_t cols, std::size_t rows) {
  static constexpr char kFaces[] = "|/-\\";
  return "\x1b[" + std::to_string(rows) + ";" + std::to_string(cols) + "H" + kFaces[step % 4];
}

}  // namespace tab::testing
