#include "shell/text_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/unicode_text.h"

namespace shell {
namespace {

std::vector<std::string> cut(const std::string& text, std::size_t most) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = piece_end(text, at, most);
    pieces.push_back(text.substr(at, end - at));
    at = end;
  }
  return pieces;
}

// Each piece becomes a string of its own, so none may split a UTF-8
// sequence; together they are the text, and none is longer than allowed.
TEST(TextPieces, PiecesEndBetweenSequencesAndJoinToTheText) {
  const struct {
    std::string text;
    std::size_t most;
    std::vector<std::string> pieces;
  } cases[] = {
      {"", 4, {}},
      {"abcd", 4, {"abcd"}},
      {"abcdefghi", 4, {"abcd", "efgh", "i"}},
      {"abcé", 4, {"abc", "é"}},             // é is two bytes
      {"a漢字", 4, {"a漢", "字"}},             // three bytes each
      {"🙂🙂x", 4, {"🙂", "🙂", "x"}},          // four bytes each: a piece of exactly one
      {"ab🙂", 4, {"ab", "🙂"}},
      {std::string("a\0b\0", 4) + "é", 4, {std::string("a\0b\0", 4), "é"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cut(c.text, c.most), c.pieces) << c.text;
    EXPECT_EQ(piece_count(c.text, 0, c.most), c.pieces.size()) << c.text;
    for (const std::string& piece : c.pieces) EXPECT_TRUE(lib::is_valid_utf8(piece)) << c.text;
  }
}

TEST(TextPieces, PiecesOfTheDefaultSizeCoverADocumentOf32MiB) {
  const std::string text = std::string(kPieceBytes - 2, 'x') + "漢" + std::string((32u << 20) - kPieceBytes, 'y');
  EXPECT_EQ(piece_end(text, 0), kPieceBytes - 2);
  std::string joined;
  for (const std::string& piece : cut(text, kPieceBytes)) joined += piece;
  EXPECT_EQ(joined, text);
  EXPECT_EQ(piece_count(text, 0), 17u);
}

}  // namespace
}  // namespace shell
