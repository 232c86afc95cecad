/*
 * Feeds base64 text through the in-place decoder and compares either the decoded bytes or the
 * refusal. A small wrapper turns the decoder's buffer and length into an optional string, which
 * the table of edge cases and the full byte range test both use.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kitty/base64.h"

namespace {

// Takes text by value because the decoder writes its output over its input; the returned length
// then cuts off what is left of the encoded text.
std::optional<std::string> decode(std::string text) {
  auto len = tvt::kitty::decodeBase64InPlace(reinterpret_cast<uint8_t*>(text.data()), text.size());
  if (!len) return std::nullopt;
  return text.substr(0, *len);
}

struct Case {
  const char* input;
  std::optional<std::string> expected;
};

TEST(Base64, AcceptanceTable) {
  // Padding may be complete or absent, but not partial: "TQ==" and "TQ" pass, "TQ=" fails.
  const Case cases[] = {
      {"", std::string()},
      {"TWFu", std::string("Man")},
      {"TWE=", std::string("Ma")},
      {"TWE", std::string("Ma")},
      {"TQ==", std::string("M")},
      {"TQ", std::string("M")},
      {"TW Fu\r\n", std::string("Man")},
      {"TQ= =", std::string("M")},
      {"TR==", std::string("M")},  // unused low bits are ignored
      {"/+/+", std::string("\xff\xef\xfe")},
      {"T", std::nullopt},
      {"TWFuT", std::nullopt},
      {"TQ=", std::nullopt},
      {"TWE==", std::nullopt},
      {"TWFu=", std::nullopt},
      {"TQ===", std::nullopt},
      {"TQ==TQ==", std::nullopt},
      {"TW-u", std::nullopt},
      {"TW_u", std::nullopt},
      {"TW\vu", std::nullopt},
      {"====", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.input), c.expected) << "input \"" << c.input << "\"";
  }
}

TEST(Base64, DecodesEveryByteValue) {
  // 256 bytes are 85 groups of three plus one, hence the closing "/w==".
  std::string text =
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9Q"
      "UVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6Ch"
      "oqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy"
      "8/T19vf4+fr7/P3+/w==";
  auto out = decode(text);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), 256u);
  for (size_t i = 0; i < 256; ++i) EXPECT_EQ(static_cast<uint8_t>((*out)[i]), i);
}

}  // namespace
