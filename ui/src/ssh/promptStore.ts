// The one credential prompt of the window. A connect that needs a password
// or key passphrase the vault does not hold asks here; the application shell
// shows the prompt dialog while the slot holds a request. Only one prompt
// exists at a time: a newer request answers the older one with null.

import { shallowRef } from "vue";

export interface PromptAnswer {
  value: string;
  /** Store the value for future connections. */
  save: boolean;
}

export interface CredentialPrompt {
  /** Tells one request from the next, so the dialog starts empty for each. */
  id: number;
  title: string;
  hint: string | null;
  savable: boolean;
  resolve: (answer: PromptAnswer | null) => void;
}

/** The pending prompt, or null. */
export const pendingPrompt = shallowRef<CredentialPrompt | null>(null);
let lastId = 0;

export function requestSecret(title: string, hint: string | null = null, savable = true): Promise<PromptAnswer | null> {
  pendingPrompt.value?.resolve(null);
  return new Promise((settle) => {
    lastId += 1;
    const prompt: CredentialPrompt = {
      id: lastId,
      title,
      hint,
      savable,
      resolve: (answer) => {
        if (pendingPrompt.value === prompt) pendingPrompt.value = null;
        settle(answer);
      },
    };
    pendingPrompt.value = prompt;
  });
}
