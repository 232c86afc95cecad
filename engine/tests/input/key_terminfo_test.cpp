// The shells of a tab run with TERM=xterm-256color, so what they expect
// from each key is the terminfo entry's key capabilities. The keypad-transmit
// sequence (smkx) puts the terminal in the application modes those
// capabilities describe; the encoder must send exactly them.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "input/key_encode.h"

namespace {

using tvt::input::KeyEncoderOptions;
using tvt::input::KeyEvent;
using tvt::testing::encodeKey;
using tvt::testing::visible;

// Terminfo string escapes as infocmp prints them.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      if (c == 'E' || c == 'e') out += '\x1b';
      else if (c == 'r') out += '\r';
      else if (c == 'n') out += '\n';
      else if (c == 't') out += '\t';
      else out += c;  // \\ \, \^ and \:
    } else if (s[i] == '^' && i + 1 < s.size()) {
      char c = s[++i];
      out += c == '?' ? '\x7f' : static_cast<char>(c & 0x1F);
    } else {
      out += s[i];
    }
  }
  return out;
}

// The string capabilities of the entry, extended ones included.
std::map<std::string, std::string> readTerminfo(const char* term) {
  std::map<std::string, std::string> caps;
  std::string command = std::string("infocmp -1 -x ") + term + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return caps;
  char line[1024];
  while (fgets(line, sizeof(line), pipe)) {
    std::string l(line);
    size_t start = l.find_first_not_of(" \t");
    size_t eq = l.find('=');
    size_t end = l.rfind(',');
    if (start == std::string::npos || eq == std::string::npos || end == std::string::npos ||
        eq < start || end < eq) {
      continue;
    }
    caps[l.substr(start, eq - start)] = unescape(l.substr(eq + 1, end - eq - 1));
  }
  int status = pclose(pipe);
  EXPECT_EQ(status, 0) << "infocmp -1 -x " << term << " failed";
  return caps;
}

class Terminfo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { caps_ = new std::map<std::string, std::string>(readTerminfo("xterm-256color")); }
  static void TearDownTestSuite() {
    delete caps_;
    caps_ = nullptr;
  }

  // The encoder's options after the program sent smkx.
  static KeyEncoderOptions applicationMode() {
    KeyEncoderOptions o;
    o.cursorKeyApplication = true;  // DECCKM, CSI ? 1 h
    o.keypadKeyApplication = true;  // DECKPAM, ESC =
    return o;
  }

  void expectCap(const std::string& cap, TvtKey key, uint16_t mods = 0,
                 std::string_view text = {}) {
    auto it = caps_->find(cap);
    ASSERT_NE(it, caps_->end()) << "xterm-256color has no " << cap;
    KeyEvent e;
    e.key = key;
    e.mods = mods;
    e.text = text;
    EXPECT_EQ(visible(encodeKey(applicationMode(), e)), visible(it->second)) << cap;
  }

  static std::map<std::string, std::string>* caps_;
};

std::map<std::string, std::string>* Terminfo::caps_ = nullptr;

TEST_F(Terminfo, KeypadTransmitIsTheApplicationModes) {
  ASSERT_TRUE(caps_->count("smkx"));
  EXPECT_EQ(visible(caps_->at("smkx")), visible("\x1b[?1h\x1b="));
}

TEST_F(Terminfo, UnmodifiedKeys) {
  expectCap("kcuu1", TVT_KEY_ARROW_UP);
  expectCap("kcud1", TVT_KEY_ARROW_DOWN);
  expectCap("kcuf1", TVT_KEY_ARROW_RIGHT);
  expectCap("kcub1", TVT_KEY_ARROW_LEFT);
  expectCap("khome", TVT_KEY_HOME);
  expectCap("kend", TVT_KEY_END);
  expectCap("kich1", TVT_KEY_INSERT);
  expectCap("kdch1", TVT_KEY_DELETE);
  expectCap("kpp", TVT_KEY_PAGE_UP);
  expectCap("knp", TVT_KEY_PAGE_DOWN);
  expectCap("kbs", TVT_KEY_BACKSPACE);
  expectCap("kcbt", TVT_KEY_TAB, TVT_MODS_SHIFT);
  for (int i = 0; i < 12; ++i) expectCap("kf" + std::to_string(i + 1), TVT_KEY_F1 + i);
}

TEST_F(Terminfo, KeypadKeys) {
  expectCap("kent", TVT_KEY_NUMPAD_ENTER, 0, "\r");
  expectCap("ka1", TVT_KEY_NUMPAD_7, 0, "7");
  expectCap("ka3", TVT_KEY_NUMPAD_9, 0, "9");
  expectCap("kb2", TVT_KEY_NUMPAD_5, 0, "5");
  expectCap("kc1", TVT_KEY_NUMPAD_1, 0, "1");
  expectCap("kc3", TVT_KEY_NUMPAD_3, 0, "3");
}

// The extended capabilities name modified keys by the xterm modifier
// parameter: none for shift (2), then 3 alt, 4 shift+alt, 5 ctrl,
// 6 shift+ctrl, 7 ctrl+alt.
TEST_F(Terminfo, ModifiedEditingKeys) {
  const struct {
    const char* cap;
    TvtKey key;
  } keys[] = {{"kUP", TVT_KEY_ARROW_UP},  {"kDN", TVT_KEY_ARROW_DOWN}, {"kRIT", TVT_KEY_ARROW_RIGHT},
              {"kLFT", TVT_KEY_ARROW_LEFT}, {"kHOM", TVT_KEY_HOME},    {"kEND", TVT_KEY_END},
              {"kIC", TVT_KEY_INSERT},     {"kDC", TVT_KEY_DELETE},    {"kPRV", TVT_KEY_PAGE_UP},
              {"kNXT", TVT_KEY_PAGE_DOWN}};
  const struct {
    const char* suffix;
    uint16_t mods;
  } suffixes[] = {{"", TVT_MODS_SHIFT},
                  {"3", TVT_MODS_ALT},
                  {"4", TVT_MODS_SHIFT | TVT_MODS_ALT},
                  {"5", TVT_MODS_CTRL},
                  {"6", TVT_MODS_SHIFT | TVT_MODS_CTRL},
                  {"7", TVT_MODS_CTRL | TVT_MODS_ALT}};
  for (const auto& k : keys) {
    for (const auto& s : suffixes) expectCap(std::string(k.cap) + s.suffix, k.key, s.mods);
  }
}

// kf13 to kf24 are shift+F1 to F12 and kf25 to kf36 ctrl+F1 to F12. F3 is
// the exception: terminfo gives it CSI 1 ; m R, which a program cannot tell
// from a cursor position report, so the encoder sends CSI 13 ; m ~.
TEST_F(Terminfo, ModifiedFunctionKeys) {
  for (int i = 0; i < 12; ++i) {
    if (i == 2) continue;
    expectCap("kf" + std::to_string(13 + i), TVT_KEY_F1 + i, TVT_MODS_SHIFT);
    expectCap("kf" + std::to_string(25 + i), TVT_KEY_F1 + i, TVT_MODS_CTRL);
  }
  EXPECT_EQ(visible(caps_->at("kf15")), visible("\x1b[1;2R"));
  KeyEvent shiftF3;
  shiftF3.key = TVT_KEY_F3;
  shiftF3.mods = TVT_MODS_SHIFT;
  EXPECT_EQ(visible(encodeKey(applicationMode(), shiftF3)), visible("\x1b[13;2~"));
}

}  // namespace
