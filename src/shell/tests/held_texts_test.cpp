#include "shell/held_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/text_pieces.h"

namespace shell {
namespace {

using Clock = HeldTexts::Clock;

// The page asks for a rest piece by piece, in order, until none is left;
// then, and for an id never held, there is none.
TEST(HeldTexts, HandsARestInPiecesThenLetsItGo) {
  HeldTexts held;
  const Clock::time_point now = Clock::now();
  const std::string text = "head" + std::string(kPieceBytes, 'a') + std::string(kPieceBytes, 'b') + "tail";
  held.hold(3, text, 4, now);
  EXPECT_EQ(held.next_piece(3, now), std::string(kPieceBytes, 'a'));
  EXPECT_EQ(held.next_piece(3, now), std::string(kPieceBytes, 'b'));
  EXPECT_EQ(held.next_piece(3, now), "tail");
  EXPECT_EQ(held.size(), 0u);
  EXPECT_FALSE(held.next_piece(3, now));
  EXPECT_FALSE(held.next_piece(4, now));
}

// A rest the page stops asking for does not stay: it goes once held for
// its time, or when the most rests are held and another comes.
TEST(HeldTexts, AnAbandonedRestIsLetGo) {
  HeldTexts held;
  const Clock::time_point start = Clock::now();
  const std::string text(3 * kPieceBytes, 'x');
  for (std::uint64_t id = 1; id <= HeldTexts::kMostHeld + 1; ++id) held.hold(id, text, 0, start);
  EXPECT_EQ(held.size(), HeldTexts::kMostHeld);
  EXPECT_FALSE(held.next_piece(1, start));
  EXPECT_TRUE(held.next_piece(2, start + HeldTexts::kHeldFor - std::chrono::seconds(1)));
  held.let_go_expired(start + HeldTexts::kHeldFor);
  EXPECT_EQ(held.size(), 0u);
  EXPECT_FALSE(held.next_piece(5, start + HeldTexts::kHeldFor));
}

}  // namespace
}  // namespace shell
