// libvterm (Debian's libvterm-dev) as the peer the engine is measured
// beside: a VTerm with its screen layer, fed the same bytes in the same
// pieces. It keeps no scrollback: lines scrolled off the top reach a
// callback that only counts them, so the peer does less than the engine,
// which keeps its history.
#pragma once

#include <cstddef>
#include <string>

struct VTerm;

namespace bench {

class LibvtermScreen {
 public:
  LibvtermScreen(int cols, int rows);
  ~LibvtermScreen();
  LibvtermScreen(const LibvtermScreen&) = delete;
  LibvtermScreen& operator=(const LibvtermScreen&) = delete;

  void feed(const std::string& input, size_t piece);

 private:
  VTerm* vterm_ = nullptr;
  size_t lines_scrolled_off_ = 0;
};

}  // namespace bench
