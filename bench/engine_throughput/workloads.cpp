#include "workloads.h"

#include <cstdio>

namespace bench {
namespace {

std::string repeatTo(const std::string& piece, size_t bytes) {
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() < bytes) out += piece;
  return out;
}

std::string asciiText(size_t bytes) {
  return repeatTo("The quick brown fox jumps over the lazy dog while 0123456789 scroll past.\r\n", bytes);
}

std::string colourListing(size_t bytes) {
  return repeatTo(
      "\x1b[0m\x1b[01;34mdirectory\x1b[0m  \x1b[01;32mscript.sh\x1b[0m  plain.txt  "
      "\x1b[38;5;208marchive.tar\x1b[0m  \x1b[38;2;255;128;0mtruecolour\x1b[0m  \x1b[4mlink\x1b[24m\r\n",
      bytes);
}

std::string cjkEmoji(size_t bytes) {
  return repeatTo(
      "\xe4\xb8\xad\xe6\x96\x87\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4 "
      "ok \xf0\x9f\x98\x80\xf0\x9f\x8e\x89 caf\xc3\xa9 \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd done\r\n",
      bytes);
}

// Lines of wide and combining text scrolling: CJK and Hangul, emoji,
// accents as combining marks, Greek and Cyrillic.
std::string unicodeText(size_t bytes) {
  return repeatTo(
      "\xe6\xbc\xa2\xe5\xad\x97\xe3\x81\x8b\xe3\x81\xaa \xed\x95\x9c\xea\xb8\x80 "  // 漢字かな 한글
      "e\xcc\x81te\xcc\x81 nai\xcc\x88ve \xce\xb1\xce\xb2\xce\xb3 "                // étè naïve αβγ
      "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xf0\x9f\x9a\x80\xf0\x9f\x8c\x8d "  // привет 🚀🌍
      "\xe5\x85\xa8\xe8\xa7\x92\xef\xbc\xa1\xef\xbc\xa2 o\xcc\x83 u\xcc\x8a\r\n",         // 全角ＡＢ õ ů
      bytes);
}

// A full-screen program repainting 120x40: every few cells it jumps to a
// position and writes a short field, and steps around with the relative
// moves, as an editor or a process monitor does.
std::string cursorMotion(size_t bytes) {
  std::string frame;
  char move[64];
  for (int y = 1; y <= 40; ++y) {
    for (int x = 1; x <= 112; x += 16) {
      std::snprintf(move, sizeof move, "\x1b[%d;%dH%05d\x1b[2C%c\x1b[3D|\x1b[A^\x1b[B\x1b[%dG", y, x, y * x,
                    'a' + (x + y) % 26, x + 10);
      frame += move;
    }
    frame += "\x1b[K";
  }
  return repeatTo(frame, bytes);
}

// Whole 120x40 frames where every cell has its own foreground and background.
std::string truecolourRedraw(size_t bytes) {
  std::string frame = "\x1b[H";
  char cell[64];
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 120; ++x) {
      std::snprintf(cell, sizeof cell, "\x1b[38;2;%d;%d;%dm\x1b[48;2;%d;%d;%dm%c", x * 2, y * 6, 255 - x,
                    y * 3, x, 128, 'A' + (x + y) % 26);
      frame += cell;
    }
  }
  frame += "\x1b[0m";
  return repeatTo(frame, bytes);
}

// A status-line program: a scrolling region in the middle of the screen with
// lines added at its bottom margin while the lines around it are redrawn.
std::string scrollRegion(size_t bytes) {
  return repeatTo(
      "\x1b[5;35r\x1b[35;1Hlog line: request served in 12 ms from cache\n"
      "\x1b[1;1H\x1b[7m top status \x1b[27m\x1b[K\x1b[40;1Hbottom status 42%\x1b[K",
      bytes);
}

// Whole 120x40 frames of words, every other one an OSC 8 hyperlink, redrawn
// in place with the linked and plain words swapped: each frame takes the
// links off half the cells and puts them on the other half.
std::string hyperlinks(size_t bytes) {
  std::string frames;
  char word[96];
  for (int frame = 0; frame < 2; ++frame) {
    frames += "\x1b[H";
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 120; x += 10) {
        const int n = y * 120 + x;
        if ((n / 10 + y + frame) % 2 == 0) {
          std::snprintf(word, sizeof word, "\x1b]8;id=%d;file:///home/user/file-%d\x1b\\file-%04d \x1b]8;;\x1b\\",
                        n % 3, n % 3, n);
        } else {
          std::snprintf(word, sizeof word, "file-%04d ", n);
        }
        frames += word;
      }
    }
  }
  return repeatTo(frames, bytes);
}

// Whole 120x40 frames where every other cell is a letter with a combining
// mark, redrawn in place with the marked and plain cells swapped.
std::string combiningMarks(size_t bytes) {
  std::string frames;
  for (int frame = 0; frame < 2; ++frame) {
    frames += "\x1b[H";
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 120; ++x) {
        frames += static_cast<char>('a' + (x + y) % 26);
        if ((x + y + frame) % 2 == 0) frames += "\xcc\x81";  // U+0301
      }
    }
  }
  return repeatTo(frames, bytes);
}

// Whole 120x40 frames where every cell has its own foreground and
// background and every frame brings colours the previous ones did not have
// (an image viewer or an animated gradient): each frame retires the styles
// of the last and registers thousands of new ones.
std::string truecolourFrames(size_t bytes) {
  std::string frames;
  frames.reserve(bytes + 256 * 1024);
  char cell[64];
  for (int frame = 0; frames.size() < bytes; ++frame) {
    frames += "\x1b[H";
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 120; ++x) {
        std::snprintf(cell, sizeof cell, "\x1b[38;2;%d;%d;%dm\x1b[48;2;%d;%d;%dm%c", (x * 2 + frame) & 255,
                      (y * 6 + frame * 5) & 255, (255 - x + frame * 11) & 255, (y * 3 + frame * 7) & 255,
                      (x + frame * 3) & 255, (128 + frame) & 255, 'A' + (x + y + frame) % 26);
        frames += cell;
      }
    }
  }
  frames += "\x1b[0m";
  return frames;
}

// Lines rich in grapheme clusters scrolling into the history: combining
// marks, ZWJ emoji families, flags and skin tones mixed with CJK, so every
// page of the scrollback holds hundreds of clusters.
std::string graphemeScrollback(size_t bytes) {
  static const char* const kClusters[] = {
      "e\xcc\x81",                                                          // e + acute
      "a\xcc\x88\xcc\xa3",                                                  // a + diaeresis + dot below
      "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7",  // family
      "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa",                                  // flag DE
      "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd",                                  // thumbs up + tone
      "\xe4\xb8\xad",                                                      // CJK
      "n\xcc\x83",                                                          // n + tilde
      "\xe2\x9d\xa4\xef\xb8\x8f",                                            // heart + VS16
  };
  std::string line;
  for (int i = 0; i < 40; ++i) line += std::string(kClusters[i % 8]) + (i % 3 == 0 ? " " : "");
  line += "\r\n";
  return repeatTo(line, bytes);
}

const std::vector<Workload> kWorkloads = {
    {"ascii", asciiText},
    {"colour_listing", colourListing},
    {"cjk_emoji", cjkEmoji},
    {"unicode", unicodeText},
    {"cursor_motion", cursorMotion},
    {"truecolour_redraw", truecolourRedraw},
    {"scroll_region", scrollRegion},
    {"hyperlinks", hyperlinks},
    {"combining_marks", combiningMarks},
    {"truecolour_frames", truecolourFrames},
    {"grapheme_scrollback", graphemeScrollback},
    {"ascii_cold", asciiText, true},
    {"colour_listing_cold", colourListing, true},
    {"truecolour_frames_cold", truecolourFrames, true},
    {"grapheme_scrollback_cold", graphemeScrollback, true},
};

}  // namespace

const std::vector<Workload>& workloads() { return kWorkloads; }

const Workload* findWorkload(std::string_view name) {
  for (const Workload& w : kWorkloads) {
    if (w.name == name) return &w;
  }
  return nullptr;
}

}  // namespace bench
