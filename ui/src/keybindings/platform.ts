// Which platform's shortcut rules apply, decided once when the page starts.

export type KeyPlatform = "mac" | "windows" | "other";

export function detectKeyPlatform(nav: Pick<Navigator, "platform" | "userAgent"> = navigator): KeyPlatform {
  const platform = nav.platform ?? "";
  if (/Mac|iPhone|iPod|iPad/.test(platform) || (nav.userAgent ?? "").includes("Mac OS X")) return "mac";
  return /win/i.test(platform) ? "windows" : "other";
}

export const keyPlatform: KeyPlatform = detectKeyPlatform();
