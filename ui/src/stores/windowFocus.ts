// Whether this window has the keyboard focus, for the whole page. Until the
// shell has answered the page assumes it is focused.

import { ref } from "vue";
import { shell } from "../shell";

export const windowFocused = ref(true);

export async function trackWindowFocus(): Promise<void> {
  const win = shell().currentWindow;
  try {
    windowFocused.value = await win.isFocused();
  } catch (err) {
    console.error("[windowFocus] initial isFocused() failed:", err);
  }
  await win.onFocusChanged((focused) => {
    windowFocused.value = focused;
  });
}
