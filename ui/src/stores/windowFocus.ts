// Whether this window has the keyboard focus, for the whole page. Until the
// shell has answered the page assumes it is focused.

import { ref } from "vue";
import { isWindowFocused, onWindowFocusChanged } from "../backend/pageWindow";

export const windowFocused = ref(true);

export async function trackWindowFocus(): Promise<void> {
  try {
    windowFocused.value = await isWindowFocused();
  } catch (err) {
    console.error("[windowFocus] initial isFocused() failed:", err);
  }
  await onWindowFocusChanged((focused) => {
    windowFocused.value = focused;
  });
}
