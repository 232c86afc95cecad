/*
 * Checks the replies to graphics commands: their escape sequence encoding, the text for each load
 * error, and the decision whether to send them at all. encode() turns the encoder's buffer into a
 * string for comparison. shouldSend() also logs failures, so its tests watch both the result and
 * the log.
 */
#include <gtest/gtest.h>

#include <string>

#include "kitty/response.h"
#include "support/log_capture.h"

namespace {

using tvt::kitty::LoadError;
using tvt::kitty::Response;

std::string encode(const Response& r) {
  uint8_t buf[tvt::kitty::kResponseCapacity];
  size_t len = tvt::kitty::encodeResponse(r, buf);
  return std::string(reinterpret_cast<char*>(buf), len);
}

// Ids of 0 are left out together with their key and the others are joined by commas, so 5, 6, 0
// gives i=5,I=6 and no p.
TEST(Response, Encoding) {
  struct Case {
    Response response;
    std::string expected;
  } cases[] = {
      {{"OK", 31, 0, 7}, "\x1b_Gi=31,p=7;OK\x1b\\"},
      {{"OK", 5, 6, 0}, "\x1b_Gi=5,I=6;OK\x1b\\"},
      {{"ENOENT: image not found", 0, 9, 0}, "\x1b_GI=9;ENOENT: image not found\x1b\\"},
      {{"EINVAL: invalid data", 4294967295u, 1, 2}, "\x1b_Gi=4294967295,I=1,p=2;EINVAL: invalid data\x1b\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(encode(c.response), c.expected);
}

// A 2000-character message does not fit, so it is cut to leave room for the two closing bytes;
// without them the receiver could not tell where the reply ends.
TEST(Response, LongMessageKeepsTerminator) {
  std::string message(2000, 'x');
  std::string out = encode({message, 1, 0, 0});
  EXPECT_EQ(out.size(), tvt::kitty::kResponseCapacity);
  EXPECT_EQ(out.substr(out.size() - 2), "\x1b\\");
}

TEST(Response, MessageTable) {
  struct Case {
    LoadError error;
    const char* message;
  } cases[] = {
      {LoadError::InvalidData, "EINVAL: invalid data"},
      {LoadError::UnsupportedMedium, "EINVAL: unsupported medium"},
      {LoadError::TemporaryFileNotInTempDir, "EINVAL: temporary file not in temp dir"},
      {LoadError::TemporaryFileNotNamedCorrectly, "EINVAL: temporary file not named correctly"},
      {LoadError::InternalError, "EINVAL: internal error"},
      {LoadError::DecompressionFailed, "EINVAL: decompression failed"},
      {LoadError::DimensionsRequired, "EINVAL: dimensions required"},
      {LoadError::DimensionsTooLarge, "EINVAL: dimensions too large"},
      {LoadError::FilePathTooLong, "EINVAL: file path too long"},
      {LoadError::UnsupportedFormat, "EINVAL: unsupported format"},
      {LoadError::UnsupportedDepth, "EINVAL: unsupported pixel depth"},
      {LoadError::OutOfMemory, "ENOMEM: out of memory"},
  };
  for (const auto& c : cases) EXPECT_EQ(tvt::kitty::messageFor(c.error), c.message);
}

// Level 1 drops successes and level 2 drops failures too. A reply also needs an image id or number
// to refer to; a placement id of 7 alone is not enough.
TEST(Response, QuietRules) {
  struct Case {
    Response response;
    uint8_t quiet;
    bool sent;
  } cases[] = {
      {{"OK", 1, 0, 0}, 0, true},
      {{"OK", 1, 0, 0}, 1, false},
      {{"EINVAL: invalid data", 1, 0, 0}, 1, true},
      {{"EINVAL: invalid data", 1, 0, 0}, 2, false},
      {{"OK", 0, 3, 0}, 0, true},
      {{"EINVAL: invalid data", 0, 0, 7}, 0, false},
      {{"OK", 0, 0, 0}, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tvt::kitty::shouldSend(c.response, c.quiet), c.sent)
        << c.response.message << " quiet=" << int(c.quiet) << " i=" << c.response.image_id;
  }
}

// The log entry appears even though nothing is sent, while a suppressed success leaves no trace.
TEST(Response, FailuresAreLoggedWhateverTheQuietLevel) {
  tvt::testing::LogCapture log;
  EXPECT_FALSE(tvt::kitty::shouldSend({"EINVAL: image ID required", 0, 0, 0}, 2));
  EXPECT_EQ(log.joined(), "erroneous kitty graphics response: EINVAL: image ID required");
  log.clear();
  EXPECT_FALSE(tvt::kitty::shouldSend({"OK", 1, 0, 0}, 2));
  EXPECT_EQ(log.joined(), "");
}

}  // namespace
