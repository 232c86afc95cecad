// The key encoding and the link modifier treat any platform name containing
// "mac" as macOS; the keybindings have a wider test of their own.

export function isMacPlatform(nav: Pick<Navigator, "platform"> = navigator): boolean {
  return /mac/i.test(nav.platform ?? "");
}
