#pragma once

namespace lib {

// Reverse-domain identifier of the application: names the desktop shell's
// per-application configuration folder, the D-Bus name and the keyring item.
inline constexpr const char* APP_IDENTIFIER = "app.tolmo.tolmo";

}  // namespace lib
