#include "shell/installed_font_families.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace shell {
namespace {

struct PatternFree {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

bool same_name(std::string_view a, std::string_view b) {
  return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(std::string(a).c_str()),
                            reinterpret_cast<const FcChar8*>(std::string(b).c_str())) == 0;
}

Pattern substituted(FcConfig* config, std::string_view family) {
  Pattern pattern(FcPatternCreate());
  if (!pattern) return nullptr;
  const std::string name(family);
  if (!FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()))) return nullptr;
  if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) return nullptr;
  FcDefaultSubstitute(pattern.get());
  return pattern;
}

// The families fontconfig puts in place of `family` up to the last one bound
// strongly: what follows are its weak defaults (sans-serif and its chain),
// which any name gets.
std::vector<std::string> aliases_of(FcConfig* config, std::string_view family) {
  std::vector<std::string> names;
  const Pattern pattern = substituted(config, family);
  if (!pattern) return names;
  std::size_t through = 0;
  FcValue value;
  FcValueBinding binding;
  for (int id = 0; FcPatternGetWithBinding(pattern.get(), FC_FAMILY, id, &value, &binding) == FcResultMatch; ++id) {
    if (value.type != FcTypeString) continue;
    names.emplace_back(reinterpret_cast<const char*>(value.u.s));
    if (binding == FcValueBindingStrong || binding == FcValueBindingSame) through = names.size();
  }
  if (through > 0) names.resize(through);
  return names;
}

std::optional<std::string> matched_family(FcConfig* config, std::string_view family) {
  const Pattern pattern = substituted(config, family);
  if (!pattern) return std::nullopt;
  FcResult result = FcResultNoMatch;
  const Pattern match(FcFontMatch(config, pattern.get(), &result));
  FcChar8* name = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &name) != FcResultMatch) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(name));
}

// WebKit tries a second name for a few families it does not find under the first.
std::optional<std::string_view> second_name_of(std::string_view family) {
  static constexpr std::pair<std::string_view, std::string_view> kPairs[] = {
      {"Arial", "Helvetica"},       {"Helvetica", "Arial"},       {"Courier", "Courier New"},
      {"Courier New", "Courier"},   {"Times", "Times New Roman"}, {"Times New Roman", "Times"},
  };
  for (const auto& [name, second] : kPairs) {
    if (same_name(name, family)) return second;
  }
  return std::nullopt;
}

bool matches_or_aliases(FcConfig* config, std::string_view family) {
  const auto matched = matched_family(config, family);
  if (!matched) return false;
  if (same_name(*matched, family)) return true;
  const auto wanted = aliases_of(config, family);
  const auto found = aliases_of(config, *matched);
  return std::any_of(wanted.begin(), wanted.end(), [&](const std::string& a) {
    return std::any_of(found.begin(), found.end(), [&](const std::string& b) { return same_name(a, b); });
  });
}

// The generic families, which WebKit maps to its own settings, and the
// names it takes as generic whatever fontconfig matches for them.
bool resolved_by_webkit(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kGeneric = {"serif",   "sans-serif", "sans",
                                                               "monospace", "cursive",  "fantasy"};
  if (name.starts_with("-webkit-")) return true;
  return std::any_of(kGeneric.begin(), kGeneric.end(), [&](std::string_view g) { return same_name(g, name); });
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlank = " \t\n\r\f";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// The entries of a family list, split at the commas outside quotes and escapes.
std::vector<std::string_view> entries_of(std::string_view list) {
  std::vector<std::string_view> entries;
  char quote = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    if (c == '\\') {
      ++i;  // an escaped character never ends a name
    } else if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ',') {
      entries.push_back(trimmed(list.substr(start, i - start)));
      start = i + 1;
    }
  }
  entries.push_back(trimmed(list.substr(start)));
  return entries;
}

// The family an entry names for fontconfig, or nothing when WebKit resolves
// it itself or the entry is not a plain name (escapes, stray quotes).
std::optional<std::string> family_to_check(std::string_view entry) {
  if (entry.empty() || entry.find('\\') != std::string_view::npos) return std::nullopt;
  const char first = entry.front();
  if (first == '"' || first == '\'') {
    if (entry.size() < 2 || entry.back() != first) return std::nullopt;
    const std::string_view inner = entry.substr(1, entry.size() - 2);
    if (inner.find(first) != std::string_view::npos || resolved_by_webkit(inner)) return std::nullopt;
    return std::string(inner);
  }
  if (entry.find_first_of("\"'") != std::string_view::npos || resolved_by_webkit(entry)) return std::nullopt;
  // Unquoted words name one family, with single blanks between them.
  std::string name;
  for (std::size_t at = 0; at < entry.size();) {
    const auto word_end = std::min(entry.find_first_of(" \t\n\r\f", at), entry.size());
    if (!name.empty()) name += ' ';
    name.append(entry.substr(at, word_end - at));
    at = std::min(entry.find_first_not_of(" \t\n\r\f", word_end), entry.size());
  }
  return name;
}

}  // namespace

bool font_family_resolves(FcConfig* config, std::string_view family) {
  if (matches_or_aliases(config, family)) return true;
  const auto second = second_name_of(family);
  return second && matches_or_aliases(config, *second);
}

std::string installed_font_families(FcConfig* config, std::string_view family_list) {
  std::string kept;
  for (const std::string_view entry : entries_of(family_list)) {
    if (entry.empty()) continue;
    const auto family = family_to_check(entry);
    if (family && !font_family_resolves(config, *family)) continue;
    if (!kept.empty()) kept += ", ";
    kept.append(entry);
  }
  // With no family left WebKit would draw with its default font, as it does
  // when none of them resolves: the list as given says the same.
  return kept.empty() ? std::string(family_list) : kept;
}

}  // namespace shell
