// Whether the private key typed so far is an encrypted key, asked of the
// backend once typing pauses; only the latest question's answer counts.

import { ref } from "vue";
import { inspectSshKey } from "../../backend/commandClient";

export const ENCRYPTED_HINT_DELAY_MS = 200;

export function encryptedKeyHint(inspect: typeof inspectSshKey = inspectSshKey) {
  /** true: encrypted, false: a plain key, null: empty, unparsable or unknown. */
  const encrypted = ref<boolean | null>(null);
  let timer: ReturnType<typeof setTimeout> | null = null;
  let seq = 0;

  function cancel(): void {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  }

  function check(text: string): void {
    cancel();
    const trimmed = text.trim();
    if (!trimmed) {
      seq++;
      encrypted.value = null;
      return;
    }
    const mine = ++seq;
    timer = setTimeout(async () => {
      timer = null;
      let answer: boolean | null = null;
      try {
        const result = await inspect(trimmed);
        answer = result.valid ? result.encrypted : null;
      } catch {
        // The hint is only advice: a failed question shows nothing.
      }
      if (mine === seq) encrypted.value = answer;
    }, ENCRYPTED_HINT_DELAY_MS);
  }

  return { encrypted, check, cancel };
}
