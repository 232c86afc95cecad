#pragma once
// A long text cut into pieces for the page. WebKit hands each reply's string
// to the page in one task of the page's thread, and that task grows with the
// string; a document of tens of megabytes handed over whole holds the page
// for well over 100 ms, so it goes a piece at a time.
#include <cstddef>
#include <string_view>

namespace shell {

inline constexpr std::size_t kPieceBytes = std::size_t{2} << 20;

// Where the piece that starts at `from` ends: at most `most` bytes on, and
// never inside a UTF-8 sequence (each piece becomes a string of its own).
// `most` must be at least 4, the longest sequence.
std::size_t piece_end(std::string_view text, std::size_t from, std::size_t most = kPieceBytes);

// How many pieces `text` from `from` on is cut into; 0 when nothing is left.
std::size_t piece_count(std::string_view text, std::size_t from, std::size_t most = kPieceBytes);

}  // namespace shell
