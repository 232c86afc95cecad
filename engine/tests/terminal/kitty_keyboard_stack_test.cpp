/*
 * Checks the stack of keyboard flags: masking, wrap-around, popping and the set modes.
 */
#include "terminal/kitty_keyboard_stack.h"

#include <gtest/gtest.h>

namespace tvt {
namespace {

TEST(KittyKeyboardStack, PushPopAndWrap) {
  KittyKeyboardStack stack;
  EXPECT_EQ(stack.current(), 0);
  stack.push(3);
  stack.push(0xFF);  // only 5 bits are kept
  EXPECT_EQ(stack.current(), 31);
  stack.pop(1);
  EXPECT_EQ(stack.current(), 3);
  stack.pop(0);
  EXPECT_EQ(stack.current(), 3);
  for (uint8_t i = 1; i <= 9; ++i) stack.push(i);  // the ninth overwrites the oldest
  EXPECT_EQ(stack.current(), 9);
  // One entry was left at index 1, so nine pushes over eight slots end at index 2.
  EXPECT_EQ(stack.index(), (1 + 9) % 8);
  // Wrapping alone would stay at index 2; popping all eight slots resets the stack.
  stack.pop(8);
  EXPECT_EQ(stack.current(), 0);
  EXPECT_EQ(stack.index(), 0);
}

TEST(KittyKeyboardStack, SetModes) {
  KittyKeyboardStack stack;
  stack.set(KittyKeyboardSetMode::Replace, 0b10100);
  stack.set(KittyKeyboardSetMode::Or, 0b00011);
  EXPECT_EQ(stack.current(), 0b10111);
  stack.set(KittyKeyboardSetMode::Not, 0b10001);
  EXPECT_EQ(stack.current(), 0b00110);
}

}  // namespace
}  // namespace tvt
