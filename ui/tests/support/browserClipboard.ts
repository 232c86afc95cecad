// Records what the page writes with the web view's Clipboard API, as text.

import { vi } from "vitest";

export function recordClipboardWrites(): string[] {
  const texts: string[] = [];
  vi.spyOn(navigator.clipboard, "write").mockImplementation(async (items) => {
    for (const item of items) {
      const data: Blob | string = await item.getType("text/plain");
      texts.push(typeof data === "string" ? data : await data.text());
    }
  });
  vi.spyOn(navigator.clipboard, "writeText").mockImplementation(async (text) => void texts.push(text));
  return texts;
}
