#include "shell/interface_font_sheet.h"

#include <chrono>
#include <cstdio>

#include "shell/installed_font_families.h"

namespace shell {
namespace {

constexpr std::string_view kToken = "--font-sans:";
// Far beyond what reading fontconfig's configuration takes even on a busy
// machine; a first run that must build its font caches can take longer.
constexpr std::chrono::seconds kCheckWait{3};

bool starts_declaration(std::string_view css, std::size_t at) {
  if (at == 0) return true;
  const char before = css[at - 1];
  return before == '{' || before == ';' || before == ' ' || before == '\t' || before == '\n' || before == '\r';
}

std::optional<std::string> page_stylesheet(const AssetBox& assets) {
  for (const EmbeddedAsset& asset : assets.all()) {
    if (std::string_view(asset.mime) == "text/css") return decompress_asset(asset);
  }
  return std::nullopt;
}

// What the page's --font-sans becomes here: nothing when every family is
// installed (the page's own value stands) or the stack cannot be read.
std::optional<std::string> pruned_font_sans(const AssetBox& assets) {
  const auto css = page_stylesheet(assets);
  const auto stack = css ? font_sans_in(*css) : std::nullopt;
  if (!stack) {
    std::fprintf(stderr, "[shell] the page's stylesheet sets no --font-sans; its font families stay unchecked\n");
    return std::nullopt;
  }
  std::string pruned = installed_font_families(nullptr, *stack);
  if (pruned == *stack) return std::nullopt;
  return pruned;
}

}  // namespace

std::optional<std::string_view> font_sans_in(std::string_view stylesheet) {
  for (std::size_t at = stylesheet.find(kToken); at != std::string_view::npos;
       at = stylesheet.find(kToken, at + 1)) {
    if (!starts_declaration(stylesheet, at)) continue;
    const std::size_t start = at + kToken.size();
    char quote = 0;
    for (std::size_t i = start; i < stylesheet.size(); ++i) {
      const char c = stylesheet[i];
      if (c == '\\') {
        ++i;
      } else if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == ';' || c == '}') {
        const std::string_view value = stylesheet.substr(start, i - start);
        const auto first = value.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos) return std::nullopt;
        return value.substr(first, value.find_last_not_of(" \t\r\n") - first + 1);
      }
    }
    return std::nullopt;
  }
  return std::nullopt;
}

InterfaceFontSheet::InterfaceFontSheet(const AssetBox& assets)
    : pruned_(std::async(std::launch::async, [&assets] { return pruned_font_sans(assets); }).share()) {}

void InterfaceFontSheet::add_to(WebKitUserContentManager* content) const {
  if (pruned_.wait_for(kCheckWait) != std::future_status::ready) {
    std::fprintf(stderr, "[shell] the font family check is still running; this window keeps the page's font stack\n");
    return;
  }
  const std::optional<std::string>& pruned = pruned_.get();
  if (!pruned) return;
  // A user sheet loses to the page's own rule unless it is important.
  const std::string source = ":root { --font-sans: " + *pruned + " !important; }";
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                            WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(content, sheet);
  webkit_user_style_sheet_unref(sheet);
}

}  // namespace shell
