// The device's PIN for hidden groups: checks of a new PIN, saving it and
// checking an entered one. The lock itself is per window and never stored.

import { hidePinSecret, secretGet, secretSet } from "../../data/secrets";

/** The error text of a new PIN and its confirmation, or null when they may be saved. */
export function newPinError(pin: string, confirmation: string): string | null {
  const trimmed = pin.trim();
  if (!trimmed) return "Enter a PIN.";
  if (trimmed !== confirmation.trim()) return "PINs don't match.";
  return null;
}

export function saveHidePin(pin: string): Promise<void> {
  return secretSet(hidePinSecret(), pin.trim());
}

/** Whether the entered PIN is the stored one; false when none is stored. */
export async function pinMatches(entered: string): Promise<boolean> {
  const stored = await secretGet(hidePinSecret());
  return stored !== null && entered.trim() === stored;
}

/** Whether this device holds a PIN; a failed read counts as none. */
export async function hasHidePin(): Promise<boolean> {
  try {
    return (await secretGet(hidePinSecret())) !== null;
  } catch (err) {
    console.warn("read PIN failed:", err);
    return false;
  }
}
