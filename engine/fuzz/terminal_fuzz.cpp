// Drives a whole terminal through its C interface the way a tab does: program
// output in chunks of any size, resizes, and render snapshot updates, all as
// the input says. Besides the sanitizers' findings it traps when a snapshot
// kept up to date by partial updates shows other rows than one built from
// nothing: a change that forgot to mark its row dirty.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tvt/render.h"
#include "tvt/terminal.h"

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
  // Up to n of the remaining bytes.
  const uint8_t* take(size_t n, size_t* taken) {
    *taken = n < size_ - pos_ ? n : size_ - pos_;
    const uint8_t* at = data_ + pos_;
    pos_ += *taken;
    return at;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Replies go nowhere, but every byte of them is read.
uint64_t g_reply_sum = 0;
void writePty(TvtTerminal*, void*, const uint8_t* bytes, uint64_t len) {
  for (uint64_t i = 0; i < len; ++i) g_reply_sum += bytes[i];
}

// Everything a host draws from: row words, cell words and grapheme code
// points, row by row.
std::vector<uint64_t> snapshotWords(TvtRenderState* state, TvtRenderStateRowIterator* rows,
                                    TvtRenderStateRowCells* cells) {
  std::vector<uint64_t> words;
  if (tvt_render_state_get(state, TVT_RENDER_STATE_DATA_ROW_ITERATOR, &rows) != TVT_SUCCESS) __builtin_trap();
  while (tvt_render_state_row_iterator_next(rows)) {
    uint64_t raw = 0;
    if (tvt_render_state_row_get(rows, TVT_RENDER_STATE_ROW_DATA_RAW, &raw) != TVT_SUCCESS) __builtin_trap();
    words.push_back(raw);
    if (tvt_render_state_row_get(rows, TVT_RENDER_STATE_ROW_DATA_CELLS, &cells) != TVT_SUCCESS) __builtin_trap();
    while (tvt_render_state_row_cells_next(cells)) {
      tvt_render_state_row_cells_get(cells, TVT_RENDER_STATE_ROW_CELLS_DATA_RAW, &raw);
      words.push_back(raw);
      uint32_t len = 0;
      tvt_render_state_row_cells_get(cells, TVT_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_LEN, &len);
      std::vector<uint32_t> graphemes(len);
      if (len != 0) {
        tvt_render_state_row_cells_get(cells, TVT_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_BUF, graphemes.data());
      }
      words.insert(words.end(), graphemes.begin(), graphemes.end());
    }
  }
  return words;
}

class Host {
 public:
  Host() {
    if (tvt_terminal_new(nullptr, &term_, TvtTerminalOptions{20, 6, 200}) != TVT_SUCCESS) return;
    tvt_terminal_set(term_, TVT_TERMINAL_OPT_WRITE_PTY, reinterpret_cast<const void*>(&writePty));
    tvt_render_state_new(nullptr, &incremental_);
    tvt_render_state_new(nullptr, &fresh_);
    tvt_render_state_row_iterator_new(nullptr, &rows_);
    tvt_render_state_row_cells_new(nullptr, &cells_);
  }
  ~Host() {
    tvt_render_state_row_cells_free(cells_);
    tvt_render_state_row_iterator_free(rows_);
    tvt_render_state_free(fresh_);
    tvt_render_state_free(incremental_);
    tvt_terminal_free(term_);
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  bool ready() const { return term_ && incremental_ && fresh_ && rows_ && cells_; }

  void run(Input& in) {
    while (!in.empty()) {
      const uint8_t op = in.next();
      switch (op % 16) {
        case 0: resize(in); break;
        case 1: update(); break;
        case 2: scroll(in); break;
        default: write(in, op); break;
      }
    }
    update();
  }

 private:
  void write(Input& in, uint8_t op) {
    size_t taken = 0;
    const uint8_t* bytes = in.take(1 + (op >> 2), &taken);
    tvt_terminal_vt_write(term_, bytes, taken);
  }

  void resize(Input& in) {
    const auto cols = static_cast<uint16_t>(1 + in.next() % 48);
    const auto rows = static_cast<uint16_t>(1 + in.next() % 16);
    tvt_terminal_resize(term_, cols, rows, 8, 16);
  }

  void scroll(Input& in) {
    TvtTerminalScrollViewport how{};
    const uint8_t b = in.next();
    how.tag = static_cast<TvtTerminalScrollViewportTag>(b % 3);
    how.value.delta = static_cast<int64_t>(b >> 2) - 32;
    tvt_terminal_scroll_viewport(term_, how);
  }

  // A partial update after the host has drawn everything must show what a
  // full one shows.
  void update() {
    if (tvt_render_state_update(incremental_, term_) != TVT_SUCCESS) return;
    const std::vector<uint64_t> got = snapshotWords(incremental_, rows_, cells_);
    clearDirty();
    tvt_render_state_free(fresh_);
    fresh_ = nullptr;
    if (tvt_render_state_new(nullptr, &fresh_) != TVT_SUCCESS) return;
    if (tvt_render_state_update(fresh_, term_) != TVT_SUCCESS) return;
    if (got != snapshotWords(fresh_, rows_, cells_)) __builtin_trap();
  }

  void clearDirty() {
    if (tvt_render_state_get(incremental_, TVT_RENDER_STATE_DATA_ROW_ITERATOR, &rows_) != TVT_SUCCESS) return;
    const bool clean = false;
    while (tvt_render_state_row_iterator_next(rows_)) {
      tvt_render_state_row_set(rows_, TVT_RENDER_STATE_ROW_OPT_DIRTY, &clean);
    }
    const TvtRenderStateDirty level = TVT_RENDER_STATE_DIRTY_FALSE;
    tvt_render_state_set(incremental_, TVT_RENDER_STATE_OPT_DIRTY, &level);
  }

  TvtTerminal* term_ = nullptr;
  TvtRenderState* incremental_ = nullptr;
  TvtRenderState* fresh_ = nullptr;
  TvtRenderStateRowIterator* rows_ = nullptr;
  TvtRenderStateRowCells* cells_ = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  Host host;
  if (host.ready()) host.run(in);
  return 0;
}
