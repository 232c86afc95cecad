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

const std::vector<Workload> kWorkloads = {
    {"ascii", asciiText},
    {"colour_listing", colourListing},
    {"cjk_emoji", cjkEmoji},
    {"truecolour_redraw", truecolourRedraw},
    {"scroll_region", scrollRegion},
    {"hyperlinks", hyperlinks},
    {"combining_marks", combiningMarks},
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
