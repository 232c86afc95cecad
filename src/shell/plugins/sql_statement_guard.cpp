/*
 * Scans an SQL text once from left to right and hands back the first refused keyword it meets, in
 * upper case, or nothing. Quoted runs and comments are jumped over whole by two helpers that
 * return the index just past them, and what remains is cut into words and compared with a short
 * list. The index only moves forward and stops at the end, so a quote or comment left open just
 * ends the scan.
 */
#include "shell/plugins/sql_statement_guard.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace shell {
namespace {

constexpr std::array<std::string_view, 3> kRefused = {"ATTACH", "DETACH", "VACUUM"};

// `$` and bytes from 0x80 up belong to a word, so `attach$x` is one longer word and does not match
// ATTACH.
bool is_word_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Index just past a quoted run that starts at `i` and ends with `close`
// (a doubled closing character stays inside).
std::size_t skip_quoted(std::string_view sql, std::size_t i, char close) {
  for (++i; i < sql.size(); ++i) {
    if (sql[i] != close) continue;
    // A bracketed name has no doubled escape: `[a]]` ends at its first `]`, while 'it''s' is
    // passed as one run.
    if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return sql.size();
}

std::size_t skip_comment(std::string_view sql, std::size_t i) {
  if (sql[i] == '-') {
    const auto end = sql.find('\n', i);
    return end == std::string_view::npos ? sql.size() : end + 1;
  }
  const auto end = sql.find("*/", i + 2);
  return end == std::string_view::npos ? sql.size() : end + 2;
}

std::string upper(std::string_view word) {
  std::string out(word);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
  return out;
}

}  // namespace

std::optional<std::string> refused_sql_keyword(std::string_view sql) {
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      i = skip_quoted(sql, i, c);
    } else if (c == '[') {
      i = skip_quoted(sql, i, ']');
    } else if ((c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') ||
               (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*')) {
      i = skip_comment(sql, i);
    } else if (is_word_char(c)) {
      const std::size_t start = i;
      while (i < sql.size() && is_word_char(sql[i])) ++i;
      const std::string word = upper(sql.substr(start, i - start));
      if (std::find(kRefused.begin(), kRefused.end(), word) != kRefused.end()) return word;
    } else {
      ++i;
    }
  }
  return std::nullopt;
}

}  // namespace shell
