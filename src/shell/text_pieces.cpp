/*
 * Finds piece boundaries by stepping back from the size limit to the start of a UTF-8 sequence.
 */
#include "shell/text_pieces.h"

namespace shell {
namespace {

bool continues_sequence(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::size_t piece_end(std::string_view text, std::size_t from, std::size_t most) {
  if (text.size() - from <= most) return text.size();
  // For "abcé" with most 4, end starts at 4, the second byte of é, and steps back to 3, giving
  // "abc".
  std::size_t end = from + most;
  while (end > from + 1 && continues_sequence(text[end])) --end;
  return end;
}

std::size_t piece_count(std::string_view text, std::size_t from, std::size_t most) {
  std::size_t count = 0;
  for (std::size_t at = from; at < text.size(); at = piece_end(text, at, most)) ++count;
  return count;
}

}  // namespace shell
