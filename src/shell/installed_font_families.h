#pragma once
// A CSS font-family list as this machine's web views can use it: every
// family WebKitGTK would look up through fontconfig and not find is left
// out. WebKit skips such a family when it draws, so the glyphs stay the same,
// but each one it cannot find costs a fontconfig search for every size and
// weight of the page's first style pass.
#include <fontconfig/fontconfig.h>

#include <string>
#include <string_view>

namespace shell {

// Whether WebKitGTK accepts the font fontconfig matches for `family`: the
// match carries that family name, or the two names are aliases of each other
// before fontconfig's weak defaults (system-ui for the desktop's interface
// font), or the same holds for the second name WebKit tries for a few
// families (Helvetica for Arial; on Debian both come to Nimbus Sans).
// `config` nullptr means fontconfig's current one.
bool font_family_resolves(FcConfig* config, std::string_view family);

// `family_list` without the families that do not resolve. The generic
// families (serif, sans-serif, monospace, cursive, fantasy; quoted or not,
// and "sans") and WebKit's own "-webkit-" names are resolved by WebKit
// itself and always kept, as is any entry this parser does not understand.
// Kept entries keep their text and order; when none is kept, the list is
// returned as given.
std::string installed_font_families(FcConfig* config, std::string_view family_list);

}  // namespace shell
